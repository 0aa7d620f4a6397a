// A program's page: the Start button (the user gesture a browser wants before
// sound), the loading progress, the program itself on #app, its reports in the
// alert region and aloud, the end with a way to start again. The files the
// program keeps (the career's save, the settings) are storage.js's.
(function () {
  'use strict';

  const page = document.body;
  const program = page.dataset.program;
  const saveFile = page.dataset.saveFile || '';
  const byId = (id) => document.getElementById(id);
  const startButton = byId('start');
  const status = byId('status');
  const alertRegion = byId('alert');
  const app = byId('app');
  const ended = byId('ended');
  const endedWords = byId('ended-words');
  const again = byId('again');
  const storage = window.RingcallStorage;

  let running = false;

  // ---- Keys -------------------------------------------------------------
  // Keys the programs use: the browser's own action for them (print, the
  // downloads page, paste, reload, help, find, focus moves) must not happen.
  // F1 to F7 and the Ctrl chords are stopped on the whole page; the plain keys
  // (letters, digits, arrows, Enter, Escape, Space, with Shift or Alt) only
  // while the program runs, so that the page's buttons work before and after.
  // Tab is left alone: it leaves the program. A browser keeps a few chords for
  // itself whatever the page does (Ctrl+W, Ctrl+T, Ctrl+N, Ctrl+Tab); none of
  // them is a program's.
  const FUNCTION_KEYS = new Set(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7']);
  const CTRL_KEYS = new Set([
    'KeyP', 'KeyJ', 'KeyG', 'KeyM', 'KeyV', 'KeyY', 'KeyX', // chords of the games and hot keys
    'KeyK', 'KeyL', 'KeyU', 'KeyI', 'KeyO', 'Digit7', 'Digit8', 'Digit9', // the trainer's counters
  ]);
  const PLAIN = /^(Key[A-Z]|Digit[0-9]|Numpad[0-9]|NumpadEnter|Arrow(Up|Down|Left|Right)|Enter|Escape|Space)$/;

  function isProgramKey(e, whileRunning) {
    if (FUNCTION_KEYS.has(e.code)) return true;
    if (e.metaKey) return false;
    if (e.ctrlKey) return CTRL_KEYS.has(e.code);
    return whileRunning && PLAIN.test(e.code);
  }

  window.addEventListener('keydown', (e) => {
    const toProgram = running && (e.target === app || e.target === document.body);
    // preventDefault only: the event must still reach SDL's listener on #app.
    if (isProgramKey(e, toProgram)) e.preventDefault();
  }, true);

  // ---- Speech and reports ----------------------------------------------
  const say = window.RingcallApp.say;

  // The same words as the desktop: the line itself is shown; the spoken form
  // says first whose report it is and whether the program stopped.
  function report(kind, text) {
    const line = document.createElement('p');
    line.textContent = text;
    alertRegion.appendChild(line);
    say(program + (kind === 'failure' ? ' has stopped. ' : ' warning. ') + text);
  }

  function setStatus(text) {
    if (status.textContent !== text) status.textContent = text;
  }

  // ---- Running the program ---------------------------------------------
  function addScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.async = false;
      script.onload = resolve;
      script.onerror = () => reject(new Error(src));
      document.body.appendChild(script);
    });
  }

  // ---- The code and the data package -------------------------------------
  // The program's code and data package are fetched gzipped (P.wasm.gz,
  // P.data.gz), both at once, gunzipped by gunzip.js, and handed to the
  // emscripten loader (Module.getPreloadedPackage, Module.instantiateWasm),
  // which then fetches neither itself.

  // The program's data package and code: two promises of their bytes. The
  // loading status counts the bytes read of both, once both sizes are known.
  function fetchCompressed(onPercent) {
    const read = [0, 0];
    const total = [0, 0];
    const progress = (i) => (bytes, size) => {
      read[i] = bytes;
      total[i] = size;
      if (total[0] && total[1]) {
        onPercent(Math.min(100, 10 * Math.floor((10 * (read[0] + read[1])) / (total[0] + total[1]))));
      }
    };
    return [program + '.data', program + '.wasm'].map((file, i) => window.RingcallGunzip.fetch(file, progress(i)));
  }

  function programEnded(statusCode) {
    if (!running) return;
    running = false;
    app.hidden = true;
    endedWords.textContent = statusCode === 0 ? program + ' has ended.' : program + ' has stopped.';
    ended.hidden = false;
    setStatus(endedWords.textContent);
    page.dataset.state = 'ended';
    again.focus();
  }

  // A failure while the program loads: said, and the program ended. Only the
  // first is said: the program has ended by the next.
  function loadFailed(words) {
    if (!running) return;
    report('failure', words);
    programEnded(1);
  }

  // `what` (a file, and the server's answer where there was one) could not be
  // loaded; offline, that is because the program was never kept for offline play.
  function couldNotLoad(what) {
    loadFailed('Could not load ' + what + (navigator.onLine ? '.' : ': this computer is offline, ' +
      'and a program is kept for offline play only once it has been started online.'));
  }

  // ---- Sound -------------------------------------------------------------
  // The program's own mixer plays on the browser's audio thread (an audio
  // worklet, ringcall-sound.js), opened here in the Start click, before the
  // program runs. Where a browser has none, the program plays through the
  // older way, on this page's main thread, where a busy moment can delay a
  // sound: the player hears once why, and what would mend it.
  function openSound() {
    const sound = window.RingcallSound;
    const missing = sound ? sound.missing() : 'the page\'s sound script did not load';
    const late = (why) => {
      const words = 'Sound will come a little late, because ' + why + '.';
      const line = document.createElement('p');
      line.textContent = words;
      status.before(line);
      setStatus(words);
      say(words);
      return null;
    };
    if (missing) return Promise.resolve(late(missing));
    const options = { latencyHint: new URLSearchParams(location.search).get('latency') };
    if (window.ringcallTestCapture) options.capture = window.ringcallTestCapture;
    return sound.open(options).catch((e) => late('the audio worklet did not start (' + e.message + ')'));
  }

  async function start() {
    // The sound is opened first, while the click still counts as the player's.
    const sound = openSound();
    let loaded = false;
    let percentShown = 0;
    const showPercent = (percent) => {
      if (loaded || percent <= percentShown) return;
      percentShown = percent;
      setStatus('Loading sounds, ' + percent + ' percent');
    };
    const [packageBytes, codeBytes] = fetchCompressed(showPercent);
    // The first of the two that cannot be had ends the program at once.
    packageBytes.catch((e) => couldNotLoad(e.message));
    codeBytes.catch((e) => couldNotLoad(e.message));
    running = true;
    alertRegion.textContent = '';
    ended.hidden = true;
    startButton.hidden = true;
    app.hidden = false;
    app.focus();
    page.dataset.state = 'loading';
    setStatus('Loading sounds, 0 percent');
    await storage.prepare();

    const Module = {
      canvas: byId('canvas'),
      noInitialRun: false,
      preRun: [() => storage.mount(Module), () => {
        // The program starts once its sound output is open (or known missing).
        Module.addRunDependency('ringcall-sound');
        sound.then((output) => {
          Module.ringcallSoundOutput = output;
          Module.removeRunDependency('ringcall-sound');
        });
      }],
      monitorRunDependencies(left) {
        if (left === 0) showPercent(100);
      },
      onRuntimeInitialized() {
        loaded = true;
        page.dataset.state = 'running';
        setStatus(program + ' is running.');
        if (document.activeElement !== app) app.focus();
        window.RingcallApp.keepForOffline(program);
      },
      ringcallReport: report,
      ringcallFilesWritten() {
        storage.filesWritten();
      },
      onExit(code) {
        // The page says the program ended only once its files are stored, so
        // that a save just made survives closing the tab at once.
        storage.filesWritten().then(() => programEnded(code));
      },
      onAbort(what) {
        report('failure', String(what));
        programEnded(1);
      },
      print(text) {
        console.log(text);
      },
      printErr(text) {
        console.warn(text);
      },
    };
    // The data package's loader (P.data.js) asks for the package as it runs,
    // and takes it only then: it is here before the loader is added.
    const data = await packageBytes.catch(() => null);
    // Either file's failure has been said, and the program ended.
    if (!running) return;
    Module.getPreloadedPackage = (name, size) => {
      if (name === program + '.data' && data.byteLength === size) return data;
      // Another build's package: without it the loader would fetch a plain
      // package, which no release holds.
      loadFailed('Could not load ' + program + '.data.gz: it is not the package that ' + program +
        '.data.js lists. Reload the page.');
      throw new Error(program + '.data.gz does not match ' + program + '.data.js');
    };
    // The code is compiled once it is here, while the program's script loads
    // (a failure to fetch it has been said already).
    Module.instantiateWasm = (imports, receiveInstance) => {
      codeBytes.then((code) => WebAssembly.instantiate(code, imports)
        .then((result) => receiveInstance(result.instance, result.module))
        .catch((e) => loadFailed('Could not start ' + program + '\'s code (' + e.message + ').')), () => {});
      return {};
    };
    window.Module = Module;
    addScript(program + '.data.js')
      .then(() => addScript(program + '.js'))
      .catch((e) => couldNotLoad(e.message));
  }

  startButton.addEventListener('click', start);
  // A program's code cannot run twice in one page (its memory, file system and
  // listeners stay behind), so starting again is a fresh page. Its Start
  // button is a new click, which the browser needs before the sound starts.
  again.addEventListener('click', () => location.reload());

  storage.connect({ report, setStatus, running: () => running });

  page.dataset.state = 'ready';
  startButton.focus();
})();
