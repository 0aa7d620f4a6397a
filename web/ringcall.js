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
  // The loader's "Downloading data... (loaded/total)" as a percent in steps of
  // ten, so that a screen reader is not handed a new number every moment.
  function percentOf(text) {
    const m = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (!m || Number(m[2]) === 0) return null;
    return 10 * Math.floor((10 * Number(m[1])) / Number(m[2]));
  }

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

  // ---- The code and the data package, gzipped ----------------------------
  // Where the browser can gunzip (DecompressionStream), the program's code and
  // data package are fetched as P.wasm.gz and P.data.gz, both at once, and
  // handed to the emscripten loader gunzipped: about half the bytes of the
  // plain files, from any static server. A server that itself sends the .gz
  // with Content-Encoding: gzip has the browser gunzip it already: bytes that
  // do not start as gzip does are used as they came. Where a .gz cannot be
  // had, the loader fetches the plain file itself, as in a browser that
  // cannot gunzip.
  const canGunzip = typeof DecompressionStream === 'function';

  // Fetches `file`.gz, telling `progress(read, total)` the bytes read as they
  // come (total 0: not known); resolves to the file's bytes, gunzipped, as an
  // ArrayBuffer.
  async function fetchGunzipped(file, progress) {
    const response = await fetch(file + '.gz');
    if (!response.ok) throw new Error(file + '.gz: ' + response.status + ' ' + response.statusText);
    const total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let read = 0;
    progress(read, total);
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      read += value.length;
      progress(read, total);
    }
    const bytes = new Uint8Array(read);
    read = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, read);
      read += chunk.length;
    }
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes.buffer;
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  }

  // The program's data package and code, fetched gzipped at once: two
  // promises, each of the bytes or null where the .gz could not be had. The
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
    return [program + '.data', program + '.wasm'].map((file, i) =>
      fetchGunzipped(file, progress(i)).catch((e) => {
        console.warn('Loading the plain ' + file + ' instead: ' + e.message);
        return null;
      }));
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
    const [packageBytes, codeBytes] = canGunzip ? fetchCompressed(showPercent) : [null, null];
    // Whether the plain code or data package was loaded (for offline play).
    let plain = !canGunzip;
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
      setStatus(text) {
        if (loaded || !text) return;
        const percent = percentOf(text);
        if (percent !== null) showPercent(percent);
      },
      monitorRunDependencies(left) {
        if (left === 0) showPercent(100);
      },
      onRuntimeInitialized() {
        loaded = true;
        page.dataset.state = 'running';
        setStatus(program + ' is running.');
        if (document.activeElement !== app) app.focus();
        window.RingcallApp.keepForOffline(program, plain);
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
    if (canGunzip) {
      // The data package's loader (P.data.js) asks for the package as it
      // runs, and takes it only then: it is fetched before the loader is added.
      const data = await packageBytes;
      if (data) {
        Module.getPreloadedPackage = (name, size) => {
          if (name !== program + '.data' || data.byteLength !== size) {
            plain = true;
            return null;
          }
          return data;
        };
      } else {
        plain = true;
      }
      // The code is compiled once it is here, while the program's script loads.
      Module.instantiateWasm = (imports, receiveInstance) => {
        codeBytes.then((code) => {
          if (code) return code;
          plain = true;
          return fetch(program + '.wasm').then((response) => {
            if (!response.ok) throw new Error(program + '.wasm: ' + response.status + ' ' + response.statusText);
            return response.arrayBuffer();
          });
        }).then((code) => WebAssembly.instantiate(code, imports))
          .then((result) => receiveInstance(result.instance, result.module))
          .catch((e) => {
            report('failure', 'Could not load ' + program + '\'s code (' + e.message + ').');
            programEnded(1);
          });
        return {};
      };
    }
    window.Module = Module;
    addScript(program + '.data.js')
      .then(() => addScript(program + '.js'))
      .catch((e) => {
        report('failure', 'Could not load ' + e.message + (navigator.onLine ? '.' : ': this computer is offline, ' +
          'and a program is kept for offline play only once it has been started online.'));
        programEnded(1);
      });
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
