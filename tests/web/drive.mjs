// Plays one session of the web release in chromium as a player would: the
// start page, the program's page, its Start button, then real key events
// (page.keyboard). Prints what it saw as name=value lines for the test that
// started it (tests/web/web_release_test.cpp), and writes recordings and
// downloaded files into OUT_DIR.
//
//   node drive.mjs SESSION RELEASE_DIR OUT_DIR [name=value ...]
//
// Sessions:
//   pages        the start page's links, the guide, a program page's parts
//   keys         every key the programs use, and F1 to F7: reached the page, and
//                the browser's own action was stopped (F5 did not reload)
//   duophon      plays duophon to its end, recording the page's sound output
//                (OUT_DIR/played.raw: 48 kHz stereo 32-bit floats)
//   korlu-exit   Escape skips the title, Ctrl+X ends korlu; the page's end
//   draxil       Ctrl+P, a punch key, Shift+Escape, Enter
//   korlu-save   loads OUT_DIR/before.com as korlu.com, plays a lost bout and
//                "save the career and quit"; reloads, Start: the save is read
//                and "saved game" offered; downloads the save (OUT_DIR/korlu.com)
//   missing      korlu with its data package made again without the sound
//                drop=NAME (by file_packager, packager=/path/file_packager.py):
//                the alert region's words
//   gaps         a 3-minute round of korlu: Module.ringcallAudioStats()
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { serve } from './serve.mjs';
import { launch } from './browser.mjs';

const [session, release, outDir, ...rest] = process.argv.slice(2);
if (!session || !release || !outDir) {
  console.error('usage: node drive.mjs SESSION RELEASE_DIR OUT_DIR [name=value ...]');
  process.exit(2);
}
const options = Object.fromEntries(rest.map((a) => a.split(/=(.*)/s).slice(0, 2)));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const say = (name, value) => console.log(`${name}=${String(value).replace(/\n/g, ' | ')}`);

// Copies every block the page's sound output makes (SDL renders into a
// ScriptProcessorNode's output buffer) before the browser plays it. Whoever
// sets onaudioprocess gets the handler wrapped once; reading it back gives the
// handler as set, so a wrapper set around it is wrapped, not the copy twice.
function tapSoundOutput() {
  const own = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  window.ringcallTestBlocks = [];
  window.ringcallTestRate = 0;
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() {
      return this.ringcallTestHandler ?? null;
    },
    set(handler) {
      this.ringcallTestHandler = handler;
      if (!handler) {
        own.set.call(this, null);
        return;
      }
      own.set.call(this, function (e) {
        handler.call(this, e);
        const out = e.outputBuffer;
        const left = out.getChannelData(0);
        const right = out.numberOfChannels > 1 ? out.getChannelData(1) : left;
        const block = new Float32Array(left.length * 2);
        for (let i = 0; i < left.length; ++i) {
          block[2 * i] = left[i];
          block[2 * i + 1] = right[i];
        }
        window.ringcallTestBlocks.push(block);
        window.ringcallTestRate = out.sampleRate;
      });
    },
  });
}

// Notes every keydown as it leaves the page (bubbling, after the page's own
// listeners) with whether its default action was stopped; and a mark that a
// reload would lose.
function watchKeys() {
  window.ringcallTestKeys = [];
  window.ringcallTestMark = 'not reloaded';
  window.addEventListener('keydown', (e) => {
    window.ringcallTestKeys.push({ code: e.code, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey,
      prevented: e.defaultPrevented });
  });
}

// korlu's data package less one sound, made from the release's own package
// (its loader lists each file's place in the data) by the same packager.
function packageWithout(drop) {
  const loader = fs.readFileSync(path.join(release, 'korlu.data.js'), 'utf8');
  const listed = /loadPackage\((\{.*?\})\);/s.exec(loader);
  if (!listed) throw new Error('korlu.data.js lists no files');
  const data = fs.readFileSync(path.join(release, 'korlu.data'));
  const work = path.join(outDir, 'package');
  const sounds = path.join(work, 'sounds');
  fs.mkdirSync(sounds, { recursive: true });
  let dropped = false;
  for (const file of JSON.parse(listed[1]).files) {
    const name = file.filename.replace(/^\/ringcall\//, '');
    if (name === drop) {
      dropped = true;
      continue;
    }
    fs.mkdirSync(path.dirname(path.join(sounds, name)), { recursive: true });
    fs.writeFileSync(path.join(sounds, name), data.subarray(file.start, file.end));
  }
  if (!dropped) throw new Error(`korlu's package has no ${drop}`);
  execFileSync('python3', [options.packager ?? '/usr/share/emscripten/tools/file_packager.py', 'korlu.data',
    '--preload', 'sounds@/ringcall', '--js-output=korlu.data.js', '--no-node'],
  { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  return { 'korlu.data': path.join(work, 'korlu.data'), 'korlu.data.js': path.join(work, 'korlu.data.js') };
}

const server = await serve(release, {
  overrides: session === 'missing' && options.drop ? packageWithout(options.drop) : {},
});
const browser = await launch();

async function programPage(program, { tap = false, page = null } = {}) {
  const tab = page ?? (await browser.newPage());
  tab.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  tab.on('console', (m) => console.error(`console: ${m.text()}`));
  if (tap) await tab.evaluateOnNewDocument(tapSoundOutput);
  await tab.evaluateOnNewDocument(watchKeys);
  await tab.goto(server.url + program + '.html');
  return tab;
}

// Presses Enter on the focused Start button, as a player would, and waits
// until the program runs (or has already ended).
async function start(tab) {
  say('focused_before_start', await tab.evaluate(() => document.activeElement && document.activeElement.id));
  await tab.keyboard.press('Enter');
  await tab.waitForFunction(() => ['running', 'ended'].includes(document.body.dataset.state), { timeout: 120000 });
  // Each file the program opens from now on, in order (sounds as they load,
  // the save file as it is read).
  await tab.evaluate(() => {
    const FS = window.Module.FS;
    const open = FS.open;
    window.ringcallTestOpened = [];
    FS.open = function (file, ...more) {
      window.ringcallTestOpened.push(String(typeof file === 'string' ? file : file && file.path));
      return open.call(this, file, ...more);
    };
  });
  say('focused_while_running', await tab.evaluate(() => document.activeElement && document.activeElement.id));
}

const opened = (tab) => tab.evaluate(() => window.ringcallTestOpened.map((p) => p.split('/').pop()));

async function waitOpened(tab, name, timeout = 60000) {
  await tab.waitForFunction((n) => window.ringcallTestOpened.some((p) => p.endsWith('/' + n) || p === n),
    { timeout, polling: 100 }, name);
}

async function waitEnded(tab, timeout = 60000) {
  await tab.waitForFunction(() => document.body.dataset.state === 'ended', { timeout });
  const seen = await tab.evaluate(() => ({
    endedShown: !document.getElementById('ended').hidden,
    words: document.getElementById('ended-words').textContent,
    status: document.getElementById('status').textContent,
    focused: document.activeElement && document.activeElement.id,
    alert: document.getElementById('alert').textContent,
  }));
  say('ended', seen.endedShown ? 1 : 0);
  say('ended_words', seen.words);
  say('status', seen.status);
  say('focused_after_end', seen.focused);
  say('alert', seen.alert);
}

async function pressKeys(tab, chord) {
  const keys = chord.split('+');
  for (const k of keys.slice(0, -1)) await tab.keyboard.down(k);
  await tab.keyboard.press(keys[keys.length - 1]);
  for (const k of keys.slice(0, -1).reverse()) await tab.keyboard.up(k);
}

// 32-bit float stereo at 48 kHz, the rate the desktop recordings have;
// another output rate is brought to it linearly (levels are what is compared).
function writeRecording(file, samples, rate) {
  let out = samples;
  if (rate && rate !== 48000) {
    const frames = Math.floor((samples.length / 2) * (48000 / rate));
    out = new Float32Array(frames * 2);
    for (let i = 0; i < frames; ++i) {
      const at = (i * rate) / 48000;
      const j = Math.floor(at);
      const f = at - j;
      for (let c = 0; c < 2; ++c) {
        const a = samples[2 * j + c] ?? 0;
        const b = samples[2 * (j + 1) + c] ?? a;
        out[2 * i + c] = a + (b - a) * f;
      }
    }
  }
  fs.writeFileSync(file, Buffer.from(out.buffer, out.byteOffset, out.byteLength));
}

async function takeRecording(tab) {
  const { base64, rate } = await tab.evaluate(() => {
    const blocks = window.ringcallTestBlocks;
    const total = blocks.reduce((n, b) => n + b.length, 0);
    const all = new Float32Array(total);
    let at = 0;
    for (const b of blocks) {
      all.set(b, at);
      at += b.length;
    }
    const bytes = new Uint8Array(all.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { base64: btoa(text), rate: window.ringcallTestRate };
  });
  const buf = Buffer.from(base64, 'base64');
  return { samples: new Float32Array(buf.buffer, buf.byteOffset, buf.byteLength / 4), rate };
}

const sessions = {
  async pages() {
    const tab = await browser.newPage();
    await tab.goto(server.url);
    const start = await tab.evaluate(() => ({
      title: document.title,
      links: [...document.querySelectorAll('main li a')].map((a) => a.getAttribute('href') + ' ' +
        a.parentElement.textContent.trim()),
      guide: !!document.querySelector('a[href="guide.html"]'),
    }));
    say('index_title', start.title);
    for (const link of start.links) say('link', link);
    say('guide_linked', start.guide ? 1 : 0);
    const guide = await tab.goto(server.url + 'guide.html');
    say('guide_status', guide.status());
    say('guide_headings', (await tab.evaluate(() =>
      [...document.querySelectorAll('h2')].map((h) => h.textContent).join(';'))));
    for (const program of ['korlu', 'vennor', 'draxil', 'korlusounds', 'duophon']) {
      await tab.goto(server.url + program + '.html');
      const parts = await tab.evaluate(() => {
        const el = (id) => document.getElementById(id);
        return [
          document.title,
          document.activeElement && document.activeElement.id,
          el('start').textContent,
          el('status').getAttribute('role'),
          el('alert').getAttribute('role'),
          el('app').getAttribute('role'),
          el('app').getAttribute('aria-label'),
          el('canvas').getAttribute('aria-hidden'),
          el('canvas').width > 0 && el('canvas').height > 0 ? 'sized' : 'no size',
          el('ended').hidden ? 'ended hidden' : 'ended shown',
          el('save-download') ? 'download' : '-',
          el('save-load') ? el('save-load').type : '-',
        ].join('|');
      });
      say(`page_${program}`, parts);
    }
  },

  async keys() {
    const tab = await programPage('korlu');
    await start(tab);
    // Ctrl+X last: it ends korlu.
    const chords = ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7',
      'Control+P', 'Control+J', 'Control+G', 'Control+M', 'Control+V', 'Control+Y',
      'Control+K', 'Control+L', 'Control+U', 'Control+I', 'Control+O',
      'Shift+G', 'Shift+J', 'Shift+Y', 'Shift+H', 'Shift+Alt+L', 'Shift+Escape',
      'Digit1', 'Digit9', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'Space',
      'Control+X'];
    for (const chord of chords) {
      await pressKeys(tab, chord);
      await sleep(100);
    }
    const seen = await tab.evaluate(() => ({ keys: window.ringcallTestKeys, mark: window.ringcallTestMark }));
    const main = seen.keys.filter((k) => !['ControlLeft', 'ShiftLeft', 'AltLeft'].includes(k.code));
    for (const k of main) {
      const name = (k.ctrl ? 'Control+' : '') + (k.shift ? 'Shift+' : '') + (k.alt ? 'Alt+' : '') + k.code;
      say(`key ${name}`, k.prevented ? 'prevented' : 'not prevented');
    }
    say('keys_seen', main.length);
    say('keys_pressed', chords.length);
    say('mark', seen.mark);
    await waitEnded(tab);
  },

  async duophon() {
    const tab = await programPage('duophon', { tap: true });
    await start(tab);
    await waitEnded(tab, 120000);
    const { samples, rate } = await takeRecording(tab);
    say('rate', rate);
    writeRecording(path.join(outDir, 'played.raw'), samples, rate);
  },

  async 'korlu-exit'() {
    const tab = await programPage('korlu');
    await start(tab);
    await sleep(1500);
    await tab.keyboard.press('Escape');
    await sleep(1500);
    await pressKeys(tab, 'Control+X');
    await waitEnded(tab);
    say('title', await tab.title());
    // Start again: a fresh page whose Start button has the focus.
    await tab.keyboard.press('Enter');
    await tab.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 30000 });
    say('again', await tab.evaluate(() => document.activeElement && document.activeElement.id));
  },

  async draxil() {
    const tab = await programPage('draxil');
    await start(tab);
    await sleep(1500);
    await pressKeys(tab, 'Control+P');
    await waitOpened(tab, 'punchscan.wav');
    await sleep(1500);
    await tab.keyboard.press('KeyJ');
    await sleep(1500);
    await pressKeys(tab, 'Shift+Escape');
    await sleep(1000);
    await tab.keyboard.press('Enter');
    await waitEnded(tab);
    say('opened', (await opened(tab)).join(' '));
  },

  async 'korlu-save'() {
    const downloads = path.join(outDir, 'downloads');
    fs.mkdirSync(downloads, { recursive: true });
    const tab = await programPage('korlu');
    const cdp = await tab.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    // The career to start from, loaded as a player would with the file input.
    const [chooser] = await Promise.all([tab.waitForFileChooser(), tab.click('#save-load')]);
    await chooser.accept([path.join(outDir, 'before.com')]);
    await tab.waitForFunction(() => /was loaded/.test(document.getElementById('status').textContent));
    await tab.focus('#start');
    await start(tab);
    await sleep(1000);
    await tab.keyboard.press('Escape');
    await waitOpened(tab, 'savedgame.wav');
    await sleep(500);
    await tab.keyboard.press('KeyC');
    // Escape cuts each introduction short; no defence is tried, so the bout is
    // lost. Down at the menu's music goes to its second entry, Enter takes it.
    const began = Date.now();
    for (;;) {
      const names = await opened(tab);
      if (names.includes('options.wav')) break;
      if (Date.now() - began > 420000) throw new Error('the options menu never came');
      await tab.keyboard.press('Escape');
      await sleep(300);
    }
    await sleep(300);
    await tab.keyboard.press('ArrowDown');
    await sleep(300);
    await tab.keyboard.press('Enter');
    await waitEnded(tab, 60000);

    // The next visit: the save is read back, and "saved game" offered.
    await tab.reload();
    await start(tab);
    await sleep(1000);
    await tab.keyboard.press('Escape');
    await waitOpened(tab, 'savedgame.wav');
    say('read_after_reload', (await opened(tab)).filter((n) => n.endsWith('.com')).join(' '));
    say('offered', 'savedgame.wav');
    await tab.click('#save-download');
    const file = path.join(downloads, 'korlu.com');
    for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await sleep(100);
    if (fs.existsSync(file)) fs.copyFileSync(file, path.join(outDir, 'korlu.com'));
    say('downloaded', fs.existsSync(file) ? 1 : 0);
  },

  async missing() {
    const tab = await programPage('korlu');
    await start(tab);
    await waitEnded(tab, 120000);
  },

  async gaps() {
    const tab = await programPage('korlu');
    await start(tab);
    await sleep(1500);
    await tab.keyboard.press('Escape');
    // A new career starts (nothing is saved in a fresh browser); the round
    // begins once the introduction is over. Keys are pressed as a player
    // would, one chord every second or so, right or wrong.
    await sleep(Number(options.intro_ms ?? 30000));
    await tab.evaluate(() => window.Module.ringcallResetStats());
    const chords = ['Control+G', 'Shift+G', 'Control+M', 'Control+Y', 'Control+J', 'Shift+J', 'Control+V',
      'Shift+Y', 'Shift+H'];
    const roundMs = Number(options.round_ms ?? 180000);
    const began = Date.now();
    for (let i = 0; Date.now() - began < roundMs; ++i) {
      await pressKeys(tab, chords[i % chords.length]);
      await sleep(900 + (i % 5) * 100);
    }
    const stats = await tab.evaluate(() => window.Module.ringcallAudioStats());
    for (const [k, v] of Object.entries(stats)) say(k, v);
    say('state', await tab.evaluate(() => document.body.dataset.state));
  },
};

let failed = false;
try {
  if (!sessions[session]) throw new Error(`no session ${session}`);
  await sessions[session]();
} catch (e) {
  failed = true;
  console.error(`drive ${session}: ${e.stack || e}`);
  say('error', e.message);
} finally {
  await browser.close();
  await server.close();
}
process.exit(failed ? 1 : 0);
