// A program page's files in the browser's storage (window.RingcallStorage):
// the career's save file and the player's settings kept in IndexedDB between
// visits, one writer at a time across tabs and the installed app, persistent
// storage asked for, the time and level of the last save, the save file's
// download and load, and every storage fault said to the player.
//
// The program writes its files into the page's memory (emscripten's file
// system: /saves is its current directory, /libsdl holds its settings) and
// tells the page after replacing one (Module.ringcallFilesWritten); the page
// then writes both folders through to IndexedDB (IDBFS, one transaction) and
// reads the save back to be sure it is kept. While no program runs, the save
// file is read and written in the same database in IDBFS's layout: the path
// as key, {timestamp, mode, contents}.
//
// A save file is checked by the career games' own check (save_check.js, the
// desktop's code), with the desktop's words.
(function () {
  'use strict';

  const { say, notice } = window.RingcallApp;
  const byId = (id) => document.getElementById(id);
  const program = document.body.dataset.program;
  const saveFile = document.body.dataset.saveFile || '';
  const career = saveFile !== '';

  const SAVES = '/saves';
  const PERSISTENT = [SAVES, '/libsdl'];
  const IDBFS_VERSION = 21; // the database version emscripten's IDBFS opens
  const savePath = SAVES + '/' + saveFile;
  // How long the browser's storage may take to answer before the page says so.
  const ANSWER_MS = 10000;

  let page = null; // {report(kind, text), setStatus(text), running()}: ringcall.js
  let Module = null;
  let unavailable = ''; // why IndexedDB cannot be used, in words; '' when it can
  let writer = true; // this tab keeps the save (it holds the lock)
  let persisted = null; // the browser's answer to persist(); null before it is asked
  let remindedToDownload = false;
  let savedStamp = 0; // the modification time of the save file last written through
  let settingsFaultSaid = false;

  const two = (n) => String(n).padStart(2, '0');
  const clock = (date) => `${two(date.getHours())}:${two(date.getMinutes())}`;

  function withTimeout(promise, words) {
    return Promise.race([promise, new Promise((resolve, reject) =>
      setTimeout(() => reject(new Error(words)), ANSWER_MS))]);
  }

  // What went wrong with the browser's storage, in words.
  function why(error) {
    const name = error && error.name;
    if (name === 'QuotaExceededError') return "this browser's storage for the site is full (QuotaExceededError)";
    return `this browser's storage failed (${name || error})`;
  }

  // ---- IndexedDB ------------------------------------------------------------
  function openSaves() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) {
        reject(new Error('this browser gives the page no storage (IndexedDB is not available, as in some private windows)'));
        return;
      }
      const request = indexedDB.open(SAVES, IDBFS_VERSION);
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains('FILE_DATA')
          ? request.transaction.objectStore('FILE_DATA')
          : db.createObjectStore('FILE_DATA');
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onblocked = () => reject(new Error("this browser's storage is blocked by another Ringcall tab or window"));
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(new Error(why(request.error)));
    });
  }

  async function stored(mode, work) {
    const db = await withTimeout(openSaves(), "this browser's storage did not answer");
    try {
      return await new Promise((resolve, reject) => {
        const tx = db.transaction(['FILE_DATA'], mode);
        const result = work(tx.objectStore('FILE_DATA'));
        tx.oncomplete = () => resolve(result && result.result);
        tx.onerror = () => reject(new Error(why(tx.error)));
        tx.onabort = () => reject(new Error(why(tx.error)));
      });
    } finally {
      db.close();
    }
  }

  const storedEntry = () => stored('readonly', (store) => store.get(savePath));

  // ---- The save file's check ----------------------------------------------
  let checker = null;
  function loadChecker() {
    if (!checker) {
      checker = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'save_check.js';
        script.onload = () => window.RingcallSaveCheck().then(resolve, reject);
        script.onerror = () => reject(new Error('save_check.js could not be loaded'));
        document.head.appendChild(script);
      });
    }
    return checker;
  }

  // The career games' check of a save file's bytes: {ok, level} or {ok: false,
  // words}, the game's own warning. Only the file's start is handed over: the
  // check reads less than this.
  async function checkSave(name, bytes) {
    const check = await loadChecker();
    const start = bytes.subarray(0, 65536);
    const answer = check.ccall('ringcall_check_save', 'string', ['string', 'string', 'array', 'number'],
      [program, name, start, start.length]);
    if (answer.startsWith('ok ')) return { ok: true, level: Number(answer.split(' ')[1]) };
    return { ok: false, words: answer.slice('bad '.length) };
  }

  // Shows when the career was last kept in this browser, and at which level;
  // returns the save's check.
  async function showLastSave(when, bytes) {
    const check = await checkSave(saveFile, bytes);
    const today = new Date().toDateString() === when.toDateString();
    const day = today ? 'today' : `on ${when.getFullYear()}-${two(when.getMonth() + 1)}-${two(when.getDate())}`;
    const line = byId('save-when');
    if (line) {
      line.textContent = check.ok
        ? `Last saved in this browser ${day} at ${clock(when)}: level ${check.level}.`
        : check.words + '.';
    }
    return check;
  }

  // ---- Before the program starts ------------------------------------------
  // One writer of a program's save at a time: the page that holds the lock
  // keeps it while it is open. Without Web Locks (a page on plain HTTP) every
  // page writes, as before; each write is still whole.
  function claimWriter() {
    if (!career || !(navigator.locks && navigator.locks.request)) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request(`ringcall-${program}-save`, { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        return lock === null ? undefined : new Promise(() => {});
      }).catch(() => resolve(true));
    });
  }

  // How long the browser may take to answer persist() before the page says
  // that it asks the player (Firefox asks in a prompt by the address bar).
  const PROMPT_MS = 3000;

  async function askPersistence() {
    const manager = navigator.storage;
    let answer = null;
    if (manager && manager.persist) {
      const asking = setTimeout(() => notice('persistence', 'The browser asks whether to keep ' +
        `${program}'s career in persistent storage: answer its question to keep the career safe.`), PROMPT_MS);
      try {
        answer = (await manager.persisted()) || (await manager.persist());
      } catch (e) {
        answer = null;
      } finally {
        clearTimeout(asking);
      }
    }
    persisted = answer === true;
    if (answer === true) {
      notice('persistence', `This browser keeps ${program}'s career in persistent storage: it does not clear it to free space.`);
    } else if (answer === false) {
      notice('persistence', `This browser did not grant persistent storage: it may clear ${program}'s career ` +
        'when space runs short or after weeks without a visit.');
    } else if (!window.isSecureContext) {
      notice('persistence', 'This page cannot ask for persistent storage (it is not served over HTTPS or from ' +
        `this computer): the browser may clear ${program}'s career when space runs short.`);
    } else {
      notice('persistence', 'This browser offers no way to ask for persistent storage: it may clear ' +
        `${program}'s career when space runs short or after weeks without a visit.`);
    }
  }

  // At Start, before the program loads: can the storage be used, and does
  // this tab keep the save? Persistent storage is asked for meanwhile.
  async function prepare() {
    try {
      (await withTimeout(openSaves(), "this browser's storage did not answer")).close();
      unavailable = '';
    } catch (e) {
      unavailable = e.message;
    }
    writer = await claimWriter();
    if (unavailable) {
      notice('storage', `${program} plays, but ${unavailable}: ${career ? 'your career and ' : ''}your volume ` +
        `levels are not kept when this page closes.${career ? ' Download the save file after you save.' : ''}`);
    }
    if (!writer) {
      notice('writer', `${program} is also open in another tab or window, which keeps the career: this one plays ` +
        'but does not save. To keep your career, go on in the other one.');
    }
    if (career && !unavailable && writer) askPersistence();
  }

  // The program's preRun: the persistent folders mounted and read, or, where
  // the storage cannot be used, plain folders in the page's memory.
  function mount(module) {
    Module = module;
    const FS = Module.FS;
    for (const dir of PERSISTENT) {
      try { FS.mkdir(dir); } catch (e) { /* already there */ }
      if (!unavailable) FS.mount(FS.filesystems.IDBFS, {}, dir);
    }
    if (unavailable) {
      FS.chdir(SAVES);
      return;
    }
    Module.addRunDependency('ringcall-saves');
    FS.syncfs(true, (err) => {
      if (err) page.report('warning', `Saved files could not be read from this browser's storage: ${why(err)}.`);
      FS.chdir(SAVES);
      savedStamp = saveStamp();
      Module.removeRunDependency('ringcall-saves');
    });
  }

  // ---- Writing through --------------------------------------------------------
  function saveStamp() {
    if (!career || !Module) return 0;
    return Module.FS.analyzePath(savePath).exists ? Module.FS.stat(savePath).mtime.getTime() : 0;
  }

  function syncfs() {
    return withTimeout(new Promise((resolve, reject) => {
      Module.FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
    }), "this browser's storage did not answer");
  }

  // IDBFS can miss a failed write (a transaction the browser aborts), so the
  // save is read back after it was written through.
  async function keptAsWritten() {
    const entry = await storedEntry();
    const kept = entry && entry.contents ? new Uint8Array(entry.contents) : null;
    const written = Module.FS.readFile(savePath);
    return kept !== null && kept.length === written.length && kept.every((b, i) => b === written[i]);
  }

  async function saved() {
    const when = new Date();
    const check = await showLastSave(when, Module.FS.readFile(savePath));
    let words = `Saved at ${clock(when)}` + (check.ok ? `: level ${check.level}.` : '.');
    if (persisted === false && !remindedToDownload) {
      remindedToDownload = true;
      words += ' This browser may clear its storage: download the save file to keep the career safe.';
    }
    notice('saved', words);
  }

  async function writeThrough() {
    const stamp = saveStamp();
    const saveChanged = stamp !== savedStamp;
    savedStamp = stamp;
    const lost = (cause) => page.report('warning', `The career could not be saved: ${cause}. The save file ` +
      `${saveFile} kept in this browser is unchanged; download the save file now to keep this career.`);
    if (!writer) {
      if (saveChanged) {
        page.report('warning', `The career was not saved in this tab: ${program} is open in another tab or ` +
          `window, which keeps the save file ${saveFile}. Go on in the other one to keep your career.`);
      }
      return;
    }
    if (unavailable) {
      if (saveChanged) {
        page.report('warning', `The career was saved in this page only: ${unavailable}, so it is lost when the ` +
          'page closes. Download the save file now to keep it.');
      }
      return;
    }
    try {
      await syncfs();
      if (saveChanged && !(await keptAsWritten())) throw new Error('the browser did not keep it');
    } catch (e) {
      // The page's own errors carry words; the storage's are named DOMExceptions.
      const cause = e instanceof Error && e.name === 'Error' ? e.message : why(e);
      if (saveChanged) {
        lost(cause);
      } else if (!settingsFaultSaid) {
        settingsFaultSaid = true;
        page.report('warning', `Your volume levels could not be kept in this browser: ${cause}.`);
      }
      return;
    }
    if (saveChanged) await saved();
  }

  // One write after the other; the promise settles once this one is done.
  let chain = Promise.resolve();
  function filesWritten() {
    chain = chain.then(writeThrough).catch((e) => console.warn(e));
    return chain;
  }

  // ---- The save file's download and load -------------------------------------
  // The program's file system holds the save once it is mounted.
  const inProgram = () => page.running() && Module !== null;

  async function readSave() {
    if (inProgram()) {
      const FS = Module.FS;
      return FS.analyzePath(savePath).exists ? FS.readFile(savePath) : null;
    }
    const entry = await storedEntry();
    return entry && entry.contents ? new Uint8Array(entry.contents) : null;
  }

  async function writeSave(bytes) {
    if (inProgram()) {
      Module.FS.writeFile(savePath, bytes);
      await filesWritten();
      return;
    }
    await stored('readwrite', (store) => {
      store.put({ timestamp: new Date(), mode: 0o100666, contents: bytes }, savePath);
      store.put({ timestamp: new Date(), mode: 0o40777 }, SAVES);
      return null;
    });
  }

  // Runs `work` as the one writer of the save; returns why not, or ''.
  async function asWriter(work) {
    const elsewhere = `${program} is open in another tab or window: load the save file there, or close it first`;
    if (page.running()) {
      if (!writer) return elsewhere;
      if (unavailable) return unavailable;
      await work();
      return '';
    }
    if (!(navigator.locks && navigator.locks.request)) {
      await work();
      return '';
    }
    return navigator.locks.request(`ringcall-${program}-save`, { ifAvailable: true }, async (lock) => {
      if (lock === null) return elsewhere;
      await work();
      return '';
    });
  }

  async function downloadSave() {
    let bytes;
    try {
      bytes = await readSave();
    } catch (e) {
      page.report('warning', `The save file could not be read: ${e.message || e}`);
      return;
    }
    if (!bytes) {
      page.setStatus(`There is no save file yet: ${program} writes one when you save your career.`);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = saveFile;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    page.setStatus(`The save file ${saveFile} was downloaded.`);
  }

  // A loaded file is checked first: one that holds no valid career is refused
  // with the game's words, and the career kept here stays as it was.
  async function loadSave(input) {
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const check = await checkSave(file.name, bytes);
      if (!check.ok) {
        page.report('warning', `${check.words}. The file was not loaded; the career kept in this browser is unchanged.`);
        return;
      }
      const refused = await asWriter(() => writeSave(bytes));
      if (refused) {
        page.report('warning', `The save file ${file.name} was not loaded: ${refused}.`);
        return;
      }
      const words = `The save file ${file.name} was loaded, level ${check.level}; ${program} goes on from it ` +
        'when it next reads your career.';
      page.setStatus(words);
      say(words);
      if (!page.running()) await showLastSave(new Date(), bytes);
    } catch (e) {
      page.report('warning', `The save file could not be loaded: ${e.message || e}`);
    } finally {
      input.value = '';
    }
  }

  // ringcall.js hands over its report, status and whether the program runs.
  function connect(hooks) {
    page = hooks;
    const downloadButton = byId('save-download');
    const loadInput = byId('save-load');
    if (downloadButton) downloadButton.addEventListener('click', downloadSave);
    if (loadInput) loadInput.addEventListener('change', () => loadSave(loadInput));
    if (career) {
      storedEntry()
        .then((entry) => entry && entry.contents && showLastSave(entry.timestamp, new Uint8Array(entry.contents)))
        .catch(() => {});
    }
  }

  window.RingcallStorage = { connect, prepare, mount, filesWritten };
})();
