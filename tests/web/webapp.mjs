// Plays the web release as an app: installed, offline, its saves kept, with
// two tabs at once and with the browser's storage failing. Prints what it saw
// as name=value lines for tests/web/webapp_test.cpp, like drive.mjs.
//
//   node webapp.mjs SESSION RELEASE_DIR OUT_DIR [name=value ...]
//
// engine=chromium (the default), firefox or webkit chooses the browser
// (browser.mjs); each session plays to a PulseAudio server of its own. Where
// the engine or its driver lacks what a session needs, it prints one line,
// skip=WHY, and ends.
//
// Sessions:
//   manifest     the manifest and its icons; the page links it; the service
//                worker runs
//   installable  Chromium's installability errors for the start page (a
//                DevTools question: Chromium only)
//   offline      korlu started once online, then offline (the server stopped,
//                and the driver's network emulation where it has one):
//                reload, Start, its first sounds; whether anything asked
//                for korlu's plain code or data package online, which the
//                release does not hold (the server's list, with the worker's
//                own fetches); then a new build served
//                (OUT_DIR/next, made here) replaces the cache
//   persistence  korlu's Start asks for persistent storage: the words shown
//                and said, and what navigator.storage.persisted() answers
//   two-tabs     korlu in two tabs, both saving at once: the save kept, and
//                what each tab said
//   faults       korlu with a full storage (IDBObjectStore.put throws
//                QuotaExceededError), then without IndexedDB: it plays on,
//                and the alert region says what was not saved
//   load         loads OUT_DIR/good/NAME, then each file in OUT_DIR/bad/: what
//                the page said, and the save kept after each
//   plain-http   korlu from an address that is not a secure context (no
//                service worker, no Web Locks, no storage manager): it plays
//
// A save "made by the program" is written the way the program's atomic
// replace writes it (a temporary file renamed over korlu.com, then
// Module.ringcallFilesWritten()), so that the sessions need not play a bout;
// tests/web/web_release_test.cpp's save test plays the real one.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { launch, pollPage, startPulse } from './browser.mjs';

const [session, release, outDir, ...rest] = process.argv.slice(2);
if (!session || !release || !outDir) {
  console.error('usage: node webapp.mjs SESSION RELEASE_DIR OUT_DIR [name=value ...]');
  process.exit(2);
}
const options = Object.fromEntries(rest.map((a) => a.split(/=(.*)/s).slice(0, 2)));
const here = path.dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const say = (name, value) => console.log(`${name}=${String(value).replace(/\n/g, ' | ')}`);
const engine = options.engine ?? 'chromium';

// Ends the session: the engine here cannot do what it needs.
class Skip extends Error {}

// Before the page's own scripts (in WebKit right after they load): what the
// browser's voice is given to say, and the moment Start is pressed.
function watchPage() {
  window.ringcallTestSpoken = [];
  window.speechSynthesis.speak = (utterance) => window.ringcallTestSpoken.push(utterance.text);
  window.addEventListener('click', (e) => {
    if (e.target && e.target.id === 'start') window.ringcallTestStartMs = performance.now();
  }, true);
}

function fullStorage() {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (window.ringcallTestStorageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return put.apply(this, args);
  };
}

function noIndexedDB() {
  Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
}

let server = null;
let browser = null;

const ready = (tab) =>
  tab.waitForFunction(() => document.body.dataset.state === 'ready' || !document.body.dataset.program, every());

async function open(url, { before = [] } = {}) {
  const tab = await browser.newPage();
  tab.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  tab.on('console', (m) => console.error(`console: ${m.text()}`));
  await tab.addProbe(watchPage);
  for (const script of before) await tab.addProbe(script);
  await tab.goto(url);
  await ready(tab);
  return tab;
}

// Presses Enter on the focused Start button (Firefox's is clicked: over
// WebDriver BiDi an Enter on it makes no click) and waits until the program
// runs.
async function start(tab) {
  if (engine === 'firefox') {
    await tab.click('#start');
  } else {
    await tab.keyboard.press('Enter');
  }
  await tab.waitForFunction(() => document.body.dataset.state === 'running', every(120000));
}

const soundOutput = (tab) =>
  tab.evaluate(() => (window.Module.ringcallSoundOutput ? 'worklet' : 'script-processor'));

// The page has a service worker here, or the session cannot run.
async function needWorker(tab) {
  const why = await tab.evaluate(() => {
    if (!window.isSecureContext) return 'the page is not a secure context';
    if (!('serviceWorker' in navigator)) return 'this engine gives the page no service worker';
    return '';
  });
  if (why) throw new Skip(why);
}

// From Start to the first block of sound the page made, in ms.
async function startToSound(tab) {
  return pollPage(tab, () => {
    const first = window.Module.ringcallAudioStats && window.Module.ringcallAudioStats().firstSoundMs;
    return first === null || first === undefined ? null : Math.round(first - window.ringcallTestStartMs);
  }, 60000, 'first sound');
}

const notices = (tab) => tab.evaluate(() =>
  Object.fromEntries([...document.querySelectorAll('#notices [data-notice]')].map((p) => [p.dataset.notice, p.textContent])));
const spoken = (tab) => tab.evaluate(() => window.ringcallTestSpoken.slice());
const alertText = (tab) => tab.evaluate(() => document.getElementById('alert').textContent);
const state = (tab) => tab.evaluate(() => document.body.dataset.state);

// Polled on a timer: a tab behind another gets no animation frames.
const every = (timeout = 30000) => ({ timeout, polling: 100 });

async function waitNotice(tab, key, timeout = 30000) {
  await tab.waitForFunction((k) => document.querySelector(`#notices [data-notice="${k}"]`), every(timeout), key);
}

// The program's save, written as its atomic replace writes it.
async function programSaves(tab, text) {
  await tab.evaluate((t) => {
    const FS = window.Module.FS;
    FS.writeFile('/saves/korlu.com.tmp1', t);
    FS.rename('/saves/korlu.com.tmp1', '/saves/korlu.com');
    window.Module.ringcallFilesWritten();
  }, text);
}

// korlu.com as kept in IndexedDB, read by a page of the same origin.
async function storedSave(tab) {
  return tab.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open('/saves');
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve('(none)');
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/saves/korlu.com');
      get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : '(none)');
    };
    request.onerror = () => resolve('(error)');
  }));
}

const text = (s) => JSON.stringify(s);

// The release's caches: {name: {file: sha256 of the cached bytes}}.
async function cached(tab) {
  return tab.evaluate(async () => {
    const found = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      found[name] = {};
      for (const request of await cache.keys()) {
        const bytes = await (await cache.match(request)).arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        found[name][new URL(request.url).pathname.slice(1)] = {
          sha256: Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''),
          bytes: bytes.byteLength,
        };
      }
    }
    return found;
  });
}

const sha256OfFile = async (file) =>
  (await import('node:crypto')).createHash('sha256').update(fs.readFileSync(file)).digest('hex');

async function waitKept(tab, program) {
  await tab.waitForFunction(async (p) => {
    const status = await window.RingcallApp.workerStatus();
    return status && status.kept.includes(p);
  }, { timeout: 120000, polling: 500 }, program);
}

const sessions = {
  async manifest() {
    const manifest = JSON.parse(fs.readFileSync(path.join(release, 'manifest.webmanifest'), 'utf8'));
    say('manifest_name', manifest.name);
    say('start_url', manifest.start_url);
    say('start_url_exists', fs.existsSync(path.join(release, manifest.start_url)) ? 1 : 0);
    say('display', manifest.display);
    for (const icon of manifest.icons) {
      const file = path.join(release, icon.src);
      const png = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
      const size = png.length > 24 && png.toString('latin1', 1, 4) === 'PNG'
        ? `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}` : 'missing';
      say('icon', `${icon.src} ${icon.sizes} ${icon.purpose} ${size}`);
    }
    for (const shortcut of manifest.shortcuts ?? []) {
      say('shortcut', `${shortcut.name} ${fs.existsSync(path.join(release, shortcut.url)) ? 'exists' : 'missing'}`);
    }
    const tab = await open(server.url);
    say('manifest_linked', await tab.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return link ? `${link.getAttribute('href')} ${(await fetch(link.href)).status}` : 'none';
    }));
    await needWorker(tab);
    await tab.waitForFunction(async () => (await navigator.serviceWorker.ready).active.state === 'activated',
      every(60000));
    say('worker', 'activated');
  },

  async installable() {
    if (engine !== 'chromium') {
      throw new Skip('installability is a question for Chromium\'s DevTools protocol, which this engine has not');
    }
    const tab = await open(server.url);
    await tab.waitForFunction(async () => (await navigator.serviceWorker.ready).active.state === 'activated',
      every(60000));
    const cdp = await tab.createCDPSession();
    const parsed = await cdp.send('Page.getAppManifest');
    say('manifest_url', parsed.url.replace(server.url, ''));
    say('manifest_errors', parsed.errors.map((e) => e.message).join('; '));
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    say('installability_errors', installabilityErrors.map((e) => e.errorId).join(' '));
  },

  async offline() {
    if (engine === 'firefox') {
      // Firefox over WebDriver BiDi: after the network is cut and the page
      // reloaded, the driver's calls into it fail now and then with "Target
      // closed" (the page played online first, and offline by hand).
      throw new Skip('over WebDriver BiDi the driver loses the page after the offline reload now and then; ' +
        'offline play is checked in Chromium and WebKit');
    }
    let tab = await open(server.url + 'korlu.html');
    await needWorker(tab);
    // The first visit installs the worker; korlu is started once it runs.
    await tab.waitForFunction(async () => (await navigator.serviceWorker.ready).active.state === 'activated',
      every(60000));
    await start(tab);
    say('online_start_to_sound_ms', await startToSound(tab));
    say('online_sound_output', await soundOutput(tab));
    await waitKept(tab, 'korlu');
    // Neither the page nor the worker asked for the plain code or data
    // package: only the gzipped ones are there.
    say('plain_fetched_online', server.requests.filter((n) => /^korlu\.(wasm|data)$/.test(n)).join(' '));
    const firstCache = await cached(tab);
    for (const [name, files] of Object.entries(firstCache)) {
      const groups = {};
      for (const [file, { bytes }] of Object.entries(files)) {
        const group = /^(korlu|vennor|draxil|korlusounds|duophon)\./.exec(file)?.[1] ?? 'shell';
        groups[group] = (groups[group] ?? 0) + bytes;
      }
      for (const [group, bytes] of Object.entries(groups)) say(`cache_bytes_${group}`, bytes);
      say('first_cache', name);
    }
    const estimate = await tab.evaluate(async () =>
      (navigator.storage && navigator.storage.estimate ? navigator.storage.estimate() : null));
    if (estimate) say('storage_usage_bytes', estimate.usage);

    // Offline: the server is gone, and the page's network cut where the
    // driver can emulate that (Chromium's DevTools, Firefox's BiDi).
    const port = Number(new URL(server.url).port);
    await server.close();
    server = null;
    let emulated = 'none: WebKitWebDriver has no network emulation; the server is gone';
    if (engine !== 'webkit') {
      try {
        await tab.setOfflineMode(true);
        emulated = 'offline';
      } catch (e) {
        emulated = `none: the driver's network emulation failed (${e.message}); the server is gone`;
      }
    }
    say('network_emulation', emulated);
    await tab.reload();
    await tab.waitForFunction(() => document.body.dataset.state === 'ready', every());
    await start(tab);
    say('offline_start_to_sound_ms', await startToSound(tab));
    say('offline_sound_output', await soundOutput(tab));
    say('offline_state', await state(tab));
    say('offline_alert', await alertText(tab));

    // A new build: the release again with korlu's code changed, its pages and
    // service worker made anew. The old worker keeps serving the old build
    // until it is installed whole, and no page of the old one is open.
    const next = path.join(outDir, 'next');
    fs.cpSync(release, next, { recursive: true });
    fs.appendFileSync(path.join(next, 'korlu.js'), '\n// the next build\n');
    execFileSync(path.join(here, '..', '..', 'web', 'make-pages.sh'), [next, options.version ?? '0.1.0'],
      { stdio: ['ignore', 'ignore', 'inherit'] });
    server = await serve(next, { port });
    const nextBuild = /"build": "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(next, 'sw.js'), 'utf8'))[1];
    if (emulated === 'offline') await tab.setOfflineMode(false);
    await tab.goto(server.url + 'korlu.html');
    await tab.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration.waiting !== null;
    }, { timeout: 120000, polling: 1000 });
    say('build_while_open', (await tab.evaluate(() => window.RingcallApp.workerStatus())).build === nextBuild
      ? 'new' : 'old');
    // The new worker takes over once no page of the old one is open (the tab
    // is closed, after a new one opened on a blank page); until then a page
    // opened meanwhile is still the old one's.
    for (let tries = 0; ; ++tries) {
      const fresh = await browser.newPage();
      await tab.close();
      tab = fresh;
      await sleep(500);
      await tab.addProbe(watchPage);
      await tab.goto(server.url + 'korlu.html');
      await ready(tab);
      const status = await tab.evaluate(() => window.RingcallApp.workerStatus());
      if (status && status.build === nextBuild) break;
      if (tries === 20) throw new Error('the new build never took over');
    }
    await waitNotice(tab, 'version', 60000);
    say('version_notice', (await notices(tab)).version);
    // Said at the player's first press, Start here: before it a browser may
    // refuse the page speech (and in WebKit the probe is not yet in place).
    await start(tab);
    say('version_spoken', (await spoken(tab)).filter((t) => /new version/.test(t)).length);
    const after = await cached(tab);
    say('caches_after', Object.keys(after).join(' '));
    const [only] = Object.values(after);
    let mismatched = [];
    for (const [file, { sha256 }] of Object.entries(only ?? {})) {
      if (file === '.updated') continue;
      if (sha256 !== (await sha256OfFile(path.join(next, file)))) mismatched.push(file);
    }
    say('files_after', Object.keys(only ?? {}).filter((f) => !f.startsWith('.')).sort().join(' '));
    say('not_of_the_new_build', mismatched.join(' '));
    // Said once: a reload says nothing more.
    await tab.reload();
    await tab.waitForFunction(() => document.body.dataset.state === 'ready', every());
    await sleep(2000);
    say('version_notice_after_reload', (await notices(tab)).version ?? '');
  },

  async persistence() {
    const tab = await open(server.url + 'korlu.html');
    await start(tab);
    await tab.waitForFunction(() => {
      const line = document.querySelector('#notices [data-notice="persistence"]');
      return line && !/asks whether/.test(line.textContent);
    }, every());
    say('persisted', await tab.evaluate(() =>
      (navigator.storage && navigator.storage.persisted ? navigator.storage.persisted() : 'no storage manager')));
    const notice = (await notices(tab)).persistence;
    say('notice', notice);
    say('spoken', (await spoken(tab)).filter((t) => t === notice).length);
  },

  async 'two-tabs'() {
    const first = await open(server.url + 'korlu.html');
    if (!(await first.evaluate(() => !!(navigator.locks && navigator.locks.request)))) {
      throw new Skip('this engine gives the page no Web Locks');
    }
    await start(first);
    const second = await open(server.url + 'korlu.html');
    await start(second);
    await waitNotice(second, 'writer');
    say('second_notice', (await notices(second)).writer);
    say('first_notices', Object.keys(await notices(first)).join(' '));
    await Promise.all([programSaves(first, ' 3 \r\n'), programSaves(second, ' 7 \r\n')]);
    await waitNotice(first, 'saved');
    await second.waitForFunction(() => document.getElementById('alert').textContent !== '', every());
    say('first_saved', (await notices(first)).saved);
    say('second_alert', await alertText(second));
    say('second_spoken', (await spoken(second)).filter((t) => /not saved in this tab/.test(t)).length);
    say('stored', text(await storedSave(first)));
    // The second tab saving again, alone: still not written.
    await programSaves(second, ' 8 \r\n');
    await sleep(1000);
    say('stored_after_second_again', text(await storedSave(first)));
  },

  async faults() {
    if (engine === 'firefox') {
      // The alert comes, with its words; but over WebDriver BiDi every later
      // call of the driver into that page stalls (a page driven alone goes on
      // answering, and its sound goes on), so the rest cannot be read here.
      throw new Skip('over WebDriver BiDi the driver stalls after the stubbed storage throws; ' +
        'the faults are checked in Chromium and WebKit');
    }
    const tab = await open(server.url + 'korlu.html', { before: [fullStorage] });
    await start(tab);
    await tab.evaluate(() => { window.ringcallTestStorageFull = true; });
    await programSaves(tab, ' 4 \r\n');
    await tab.waitForFunction(() => document.getElementById('alert').textContent !== '', every());
    say('full_alert', await alertText(tab));
    const before = await tab.evaluate(() => window.Module.ringcallAudioStats().callbacks);
    await sleep(2000);
    say('full_state', await state(tab));
    say('full_sound_goes_on', (await tab.evaluate(() => window.Module.ringcallAudioStats().callbacks)) > before ? 1 : 0);

    // The same page again, now without IndexedDB.
    await tab.addProbe(noIndexedDB);
    await tab.goto(server.url + 'korlu.html');
    await ready(tab);
    await start(tab);
    await waitNotice(tab, 'storage');
    say('none_notice', (await notices(tab)).storage);
    await programSaves(tab, ' 4 \r\n');
    await tab.waitForFunction(() => document.getElementById('alert').textContent !== '', every());
    say('none_alert', await alertText(tab));
    await sleep(2000);
    say('none_state', await state(tab));
  },

  async load() {
    const tab = await open(server.url + 'korlu.html');
    const choose = async (file) => {
      await tab.evaluate(() => { document.getElementById('alert').textContent = ''; });
      await tab.upload('#save-load', file);
      await tab.waitForFunction(() => document.getElementById('alert').textContent !== '' ||
        /was loaded/.test(document.getElementById('status').textContent), every());
      await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
    };
    const good = fs.readdirSync(path.join(outDir, 'good'))[0];
    await choose(path.join(outDir, 'good', good));
    say('good_stored', text(await storedSave(tab)));
    say('good_when', await tab.evaluate(() => document.getElementById('save-when').textContent));
    for (const name of fs.readdirSync(path.join(outDir, 'bad')).sort()) {
      const folder = path.join(outDir, 'bad', name);
      await choose(path.join(folder, fs.readdirSync(folder)[0]));
      say(`bad ${name}`, `${await alertText(tab)}|${text(await storedSave(tab))}`);
    }
  },

  async 'plain-http'() {
    const url = plainUrl;
    const tab = await open(url + 'korlu.html');
    say('secure_context', await tab.evaluate(() => window.isSecureContext));
    say('service_worker', await tab.evaluate(() => 'serviceWorker' in navigator));
    await start(tab);
    say('start_to_sound_ms', await startToSound(tab));
    await programSaves(tab, ' 2 \r\n');
    await waitNotice(tab, 'saved');
    say('saved', (await notices(tab)).saved);
    say('persistence', (await notices(tab)).persistence);
    say('stored', text(await storedSave(tab)));
    say('alert', await alertText(tab));
    say('state', await state(tab));
  },
};

// Plain HTTP from a computer in the local network: in Chromium a name that is
// not this computer's, led to 127.0.0.1; elsewhere this computer's own
// address in its network, where it has one.
function lanAddress() {
  for (const addresses of Object.values(os.networkInterfaces())) {
    for (const a of addresses ?? []) if (a.family === 'IPv4' && !a.internal) return a.address;
  }
  return null;
}

let failed = false;
let pulse = null;
let plainUrl = null;
try {
  if (!sessions[session]) throw new Error(`no session ${session}`);
  let host = '127.0.0.1';
  const extraArgs = [];
  if (session === 'plain-http') {
    if (engine === 'chromium') {
      extraArgs.push('--host-resolver-rules=MAP ringcall-lan.test 127.0.0.1');
    } else {
      host = lanAddress();
      if (!host) {
        throw new Skip('this computer has no address but 127.0.0.1, and only Chromium\'s driver can lead a name to it');
      }
    }
  }
  server = await serve(release, { host });
  plainUrl = engine === 'chromium' ? server.url.replace('127.0.0.1', 'ringcall-lan.test') : server.url;
  // The sound card runs at the rate the engine's audio contexts take: 48 kHz,
  // but WebKitGTK's always run at 44.1 kHz.
  pulse = await startPulse(path.join(outDir, 'pulse'), engine === 'webkit' ? 44100 : 48000);
  browser = await launch({ engine, env: pulse.env, extraArgs });
  say('engine', engine);
  await sessions[session]();
} catch (e) {
  if (e instanceof Skip) {
    say('skip', e.message);
  } else {
    failed = true;
    console.error(`webapp ${session}: ${e.stack || e}`);
    say('error', e.message);
  }
} finally {
  if (browser) await browser.close();
  if (server) await server.close();
  if (pulse) pulse.stop();
}
process.exit(failed ? 1 : 0);
