// A program's page: the Start button (the user gesture a browser wants before
// sound), the loading progress, the program itself on #app, its reports in the
// alert region and aloud, the end with a way to start again, and the career's
// save file kept in the browser's storage (IndexedDB) with download and load.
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

  // Where the program finds and writes its files: the save files in its
  // current directory, SDL's preference folder for the settings. Both live in
  // IndexedDB between visits.
  const SAVES = '/saves';
  const PERSISTENT = [SAVES, '/libsdl'];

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
  function say(text) {
    if (!('speechSynthesis' in window)) return;
    const utterance = new SpeechSynthesisUtterance(text);
    utterance.lang = 'en';
    window.speechSynthesis.speak(utterance);
  }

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

  // ---- Persistent files -------------------------------------------------
  function mountPersistent(Module) {
    const FS = Module.FS;
    const IDBFS = FS.filesystems.IDBFS;
    for (const dir of PERSISTENT) {
      try { FS.mkdir(dir); } catch (e) { /* already there */ }
      FS.mount(IDBFS, {}, dir);
    }
    Module.addRunDependency('ringcall-saves');
    FS.syncfs(true, (err) => {
      if (err) report('warning', 'Saved files could not be read from this browser\'s storage: ' + err);
      FS.chdir(SAVES);
      Module.removeRunDependency('ringcall-saves');
    });
  }

  // Writes the persistent folders through to IndexedDB, one write after the
  // other; the promise settles once this one is stored.
  let stored = Promise.resolve();
  function writeThrough(Module) {
    stored = stored.then(() => new Promise((resolve) => {
      try {
        Module.FS.syncfs(false, (err) => {
          if (err) report('warning', 'The save could not be kept in this browser\'s storage: ' + err);
          resolve();
        });
      } catch (e) {
        report('warning', 'The save could not be kept in this browser\'s storage: ' + e);
        resolve();
      }
    }));
    return stored;
  }

  // The save file while no program runs: read from and written to the same
  // IndexedDB database (one per mount point) that the program's file system
  // uses, in its layout: the path as key, {timestamp, mode, contents}.
  function openSaves() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(SAVES, 21);
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains('FILE_DATA')
          ? request.transaction.objectStore('FILE_DATA')
          : db.createObjectStore('FILE_DATA');
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function storedSave(mode, work) {
    const db = await openSaves();
    try {
      return await new Promise((resolve, reject) => {
        const tx = db.transaction(['FILE_DATA'], mode);
        const result = work(tx.objectStore('FILE_DATA'));
        tx.oncomplete = () => resolve(result.result);
        tx.onerror = () => reject(tx.error);
      });
    } finally {
      db.close();
    }
  }

  const savePath = SAVES + '/' + saveFile;

  async function readSave() {
    if (running) {
      const FS = window.Module.FS;
      return FS.analyzePath(savePath).exists ? FS.readFile(savePath) : null;
    }
    const entry = await storedSave('readonly', (store) => store.get(savePath));
    return entry && entry.contents ? new Uint8Array(entry.contents) : null;
  }

  async function writeSave(bytes) {
    if (running) {
      window.Module.FS.writeFile(savePath, bytes);
      writeThrough(window.Module);
      return;
    }
    await storedSave('readwrite', (store) => {
      store.put({ timestamp: new Date(), mode: 0o100666, contents: bytes }, savePath);
      if (!store.get(SAVES)) store.put({ timestamp: new Date(), mode: 0o40777 }, SAVES);
      return { result: undefined };
    });
  }

  async function downloadSave() {
    let bytes;
    try {
      bytes = await readSave();
    } catch (e) {
      report('warning', 'The save file could not be read: ' + e);
      return;
    }
    if (!bytes) {
      setStatus('There is no save file yet: ' + program + ' writes one when you save your career.');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = saveFile;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    setStatus('The save file ' + saveFile + ' was downloaded.');
  }

  async function loadSave(input) {
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      await writeSave(new Uint8Array(await file.arrayBuffer()));
      setStatus('The save file ' + file.name + ' was loaded; ' + program +
        ' goes on from it when it next reads your career.');
    } catch (e) {
      report('warning', 'The save file could not be loaded: ' + e);
    }
    input.value = '';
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

  function start() {
    const sound = openSound();
    running = true;
    alertRegion.textContent = '';
    ended.hidden = true;
    startButton.hidden = true;
    app.hidden = false;
    app.focus();
    page.dataset.state = 'loading';
    setStatus('Loading sounds, 0 percent');

    let loaded = false;
    const Module = {
      canvas: byId('canvas'),
      noInitialRun: false,
      preRun: [() => mountPersistent(Module), () => {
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
        if (percent !== null) setStatus('Loading sounds, ' + percent + ' percent');
      },
      monitorRunDependencies(left) {
        if (left === 0 && !loaded) setStatus('Loading sounds, 100 percent');
      },
      onRuntimeInitialized() {
        loaded = true;
        page.dataset.state = 'running';
        setStatus(program + ' is running.');
        if (document.activeElement !== app) app.focus();
      },
      ringcallReport: report,
      ringcallFilesWritten() {
        writeThrough(Module);
      },
      onExit(code) {
        // The page says the program ended only once its files are stored, so
        // that a save just made survives closing the tab at once.
        writeThrough(Module).then(() => programEnded(code));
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
    window.Module = Module;
    addScript(program + '.data.js')
      .then(() => addScript(program + '.js'))
      .catch((e) => {
        report('failure', 'Could not load ' + e.message + '.');
        programEnded(1);
      });
  }

  startButton.addEventListener('click', start);
  // A program's code cannot run twice in one page (its memory, file system and
  // listeners stay behind), so starting again is a fresh page. Its Start
  // button is a new click, which the browser needs before the sound starts.
  again.addEventListener('click', () => location.reload());

  const downloadButton = byId('save-download');
  const loadInput = byId('save-load');
  if (downloadButton) downloadButton.addEventListener('click', downloadSave);
  if (loadInput) loadInput.addEventListener('change', () => loadSave(loadInput));

  page.dataset.state = 'ready';
  startButton.focus();
})();
