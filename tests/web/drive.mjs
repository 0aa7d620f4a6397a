// Plays one session of the web release in a browser as a player would: the
// start page, the program's page, its Start button, then real key events
// (page.keyboard). Prints what it saw as name=value lines for the test that
// started it (tests/web/web_release_test.cpp), and writes recordings and
// downloaded files into OUT_DIR.
//
//   node drive.mjs SESSION RELEASE_DIR OUT_DIR [name=value ...]
//
// engine=chromium (the default), firefox or webkit chooses the browser
// (browser.mjs). Each session has a PulseAudio server of its own, whose null
// sink the browser plays to (Firefox and WebKit need one for any sound).
//
// Sessions:
//   pages        the start page's links, the guide, a program page's parts
//   keys         every key the programs use, and F1 to F7: reached the page, and
//                the browser's own action was stopped (F5 did not reload)
//   duophon      plays duophon to its end, recording the page's sound output
//                (OUT_DIR/played.raw: 48 kHz stereo 32-bit floats)
//   korlu-exit   Escape skips the title, Ctrl+X ends korlu; the page's end
//   draxil       Ctrl+P, a punch key, Shift+Escape, Enter; the punch scan's
//                announcement is a tone (TONES), recorded in OUT_DIR/played.raw
//   korlu-save   loads OUT_DIR/before.com as korlu.com, plays a lost bout and
//                "save the career and quit"; reloads, Start: the save is read
//                and "saved game" offered; downloads the save (OUT_DIR/korlu.com)
//   missing      korlu with its data package made again without the sound
//                drop=NAME: the alert region's words
//
// Data packages are made again (file_packager; packager=/path/file_packager.py)
// where a session needs a sound left out or replaced.
//   gaps         a 3-minute round of korlu: Module.ringcallAudioStats();
//                busy=1 keeps one core busy meanwhile
//   first-sound  duophon with its first sound, the bell, replaced by a probe
//                (noise, 1.5 s, OUT_DIR/probe.wav), recording what the browser
//                played to the sound card (OUT_DIR/sink.raw: stereo floats at
//                the card's rate, which is the page's context_rate) and what
//                its audio thread rendered (OUT_DIR/rendered.raw, the same)
//   fallback     duophon with the page's AudioWorklet taken away: it still
//                plays, and the page says why sound may come late
//   transfer     korlu started from a server that sends files as they are
//                (served=gz, the default), one that sends the .gz files with
//                Content-Encoding: gzip (served=encoded), or one without the
//                .gz files (served=no-gz); decompression_stream=0 takes
//                DecompressionStream away from the page. The code and data
//                package files fetched (by the page, and by its service
//                worker keeping korlu), whether pako was fetched, its first
//                sound or its end, the loading percents shown, what the page
//                said aloud, and whether the page could gunzip by itself
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from './serve.mjs';
import { launch, pollPage, silentGaps, startPulse } from './browser.mjs';

const [session, release, outDir, ...rest] = process.argv.slice(2);
if (!session || !release || !outDir) {
  console.error('usage: node drive.mjs SESSION RELEASE_DIR OUT_DIR [name=value ...]');
  process.exit(2);
}
const options = Object.fromEntries(rest.map((a) => a.split(/=(.*)/s).slice(0, 2)));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const say = (name, value) => console.log(`${name}=${String(value).replace(/\n/g, ' | ')}`);

// Copies every block the page's sound output makes before the browser plays
// it: the audio worklet's quanta, which the page's sound output hands to
// window.ringcallTestCapture when there is one; or, where the page falls back
// to SDL's way, the blocks SDL renders into a ScriptProcessorNode's output
// buffer. Whoever sets onaudioprocess gets the handler wrapped once; reading
// it back gives the handler as set, so a wrapper set around it is wrapped,
// not the copy twice.
function tapSoundOutput() {
  const own = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  window.ringcallTestBlocks = [];
  window.ringcallTestCapture = window.ringcallTestBlocks;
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
  // The largest share of a block's energy at `hz` (Hann window, both channels
  // summed) among the blocks from index `from` on: near 1 while a pure tone
  // plays alone.
  window.ringcallTestToneShare = (hz, from) => {
    const blocks = window.ringcallTestBlocks;
    const w = 2 * Math.cos((2 * Math.PI * hz) / window.ringcallTestRate);
    let best = 0;
    for (let b = from; b < blocks.length; ++b) {
      const x = blocks[b];
      const n = x.length / 2;
      let s1 = 0;
      let s2 = 0;
      let total = 0;
      for (let i = 0; i < n; ++i) {
        const v = x[2 * i] + x[2 * i + 1];
        total += v * v;
        const s0 = v * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / n)) + w * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      if (total < 1e-6 * n) continue;
      best = Math.max(best, (8 * (s1 * s1 + s2 * s2 - w * s1 * s2)) / (n * total));
    }
    return best;
  };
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

// Keeps the bytes of a file the page offers for download (a link with a
// download name, clicked) as base64 in window.ringcallTestDownload.
function keepDownloads() {
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) {
      fetch(this.href).then((r) => r.arrayBuffer()).then((buffer) => {
        let text = '';
        for (const b of new Uint8Array(buffer)) text += String.fromCharCode(b);
        window.ringcallTestDownload = btoa(text);
      });
      return;
    }
    click.call(this);
  };
}

// The seconds of sound a sound file holds. An Ogg Vorbis file: its last
// page's granule position (the frames) over the rate in its first header.
function soundSeconds(bytes) {
  if (bytes.toString('latin1', 0, 4) !== 'OggS') return wavSeconds(bytes);
  const rate = bytes.readUInt32LE(28 + 12);
  const last = bytes.lastIndexOf('OggS', undefined, 'latin1');
  return Number(bytes.readBigUInt64LE(last + 6)) / rate;
}

// The seconds of sound a WAV file holds, from its fmt and data chunks.
function wavSeconds(bytes) {
  let rate = 0;
  let frameBytes = 0;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      rate = bytes.readUInt32LE(at + 12);
      frameBytes = bytes.readUInt16LE(at + 20);
    } else if (id === 'data' && rate && frameBytes) {
      return size / frameBytes / rate;
    }
    at += 8 + size + (size % 2);
  }
  throw new Error('not a WAV file');
}

// A pure tone as a 48 kHz 16-bit mono WAV file, half of full scale, with
// 5 ms fades so that it does not click.
function toneWav(hz, seconds) {
  const rate = 48000;
  const frames = Math.max(1, Math.round(seconds * rate));
  const fade = rate / 200;
  const out = Buffer.alloc(44 + frames * 2);
  out.write('RIFF', 0, 'latin1');
  out.writeUInt32LE(36 + frames * 2, 4);
  out.write('WAVEfmt ', 8, 'latin1');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'latin1');
  out.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; ++i) {
    const edge = Math.min(1, i / fade, (frames - 1 - i) / fade);
    out.writeInt16LE(Math.round(16383 * edge * Math.sin((2 * Math.PI * hz * i) / rate)), 44 + 2 * i);
  }
  return out;
}

// A program's data package made again from the release's own (its loader
// lists each file's place in the data) by the same packager: less the sound
// `drop`, and with each sound named in `tones` replaced by a pure tone of its
// length, which the recording of the page's sound then shows when it plays.
// A probe: `seconds` of white noise as a 48 kHz 16-bit mono WAV file, the
// same for every run (a fixed generator), with no fade: its very first sample
// is loud, so a recording shows whether the sound was heard from its start.
function probeWav(seconds) {
  const rate = 48000;
  const frames = Math.round(seconds * rate);
  const out = toneWav(1000, frames / rate);
  let x = 12345;
  for (let i = 0; i < frames; ++i) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    const v = ((x >>> 8) / 0x1000000) * 2 - 1;
    out.writeInt16LE(Math.round(16383 * (i === 0 ? 1 : v)), 44 + 2 * i);
  }
  return out;
}

function repackage(program, { drop = null, tones = {}, probes = {} }) {
  const loader = fs.readFileSync(path.join(release, `${program}.data.js`), 'utf8');
  const listed = /loadPackage\((\{.*?\})\);/s.exec(loader);
  if (!listed) throw new Error(`${program}.data.js lists no files`);
  const data = zlib.gunzipSync(fs.readFileSync(path.join(release, `${program}.data.gz`)));
  const work = path.join(outDir, 'package');
  const sounds = path.join(work, 'sounds');
  fs.mkdirSync(sounds, { recursive: true });
  const wanted = new Set([...(drop ? [drop] : []), ...Object.keys(tones), ...Object.keys(probes)]);
  for (const file of JSON.parse(listed[1]).files) {
    let stored = file.filename.replace(/^\/ringcall\//, '');
    // The pack holds "bell.ogg" for the sound the programs name "bell.wav".
    const name = stored.replace(/\.ogg$/, '.wav');
    wanted.delete(name);
    if (name === drop) continue;
    let bytes = data.subarray(file.start, file.end);
    if (name in tones || probes[name]) {
      // Replaced by a WAV file, which the program takes before the pack's own.
      bytes = name in tones ? toneWav(tones[name], soundSeconds(bytes)) : probeWav(probes[name]);
      if (probes[name]) fs.writeFileSync(path.join(outDir, 'probe.wav'), bytes);
      stored = name;
    }
    fs.mkdirSync(path.dirname(path.join(sounds, stored)), { recursive: true });
    fs.writeFileSync(path.join(sounds, stored), bytes);
  }
  if (wanted.size) throw new Error(`${program}'s package has no ${[...wanted].join(', ')}`);
  execFileSync('python3', [options.packager ?? '/usr/share/emscripten/tools/file_packager.py', `${program}.data`,
    '--preload', 'sounds@/ringcall', `--js-output=${program}.data.js`, '--no-heap-copy'],
  { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  // Served gzipped only, as the release holds it.
  fs.writeFileSync(path.join(work, `${program}.data.gz`),
    zlib.gzipSync(fs.readFileSync(path.join(work, `${program}.data`)), { level: 9 }));
  fs.rmSync(path.join(work, `${program}.data`));
  return {
    [`${program}.data.gz`]: path.join(work, `${program}.data.gz`),
    [`${program}.data.js`]: path.join(work, `${program}.data.js`),
  };
}

// The sounds each session hears as tones: which one plays is then heard in
// the page's output, whatever the program keeps in memory.
const TONES = {
  draxil: { 'punchscan.wav': 2000 },
  // The words "left" and "midpoint" follow the probe while it still plays
  // on their side: as tones of 0 Hz they are silence, and the probe alone is
  // heard to its end.
  'first-sound': { 'left.wav': 0, 'midpoint.wav': 0 },
};
// The probe that stands for duophon's first sound: 1.5 s of noise at 48 kHz,
// the same for every run, loud enough to find in a recording at once.
const PROBE_SECONDS = 1.5;
const PROBES = { 'first-sound': { 'bell.wav': PROBE_SECONDS } };
const PACKAGED = { missing: 'korlu', draxil: 'draxil', 'first-sound': 'duophon' };

// How the transfer session's server offers korlu's gzipped code and data
// package (served=NAME).
const noFile = path.join(outDir, 'no-such-file');
const SERVED = {
  gz: {},
  encoded: { gzEncoded: true },
  'no-gz': { overrides: { 'korlu.data.gz': noFile, 'korlu.wasm.gz': noFile } },
};
const served = session === 'transfer' ? SERVED[options.served ?? 'gz'] : null;
if (session === 'transfer' && !served) throw new Error(`no way of serving ${options.served}`);

const engine = options.engine ?? 'chromium';
const server = await serve(release, served ?? {
  overrides: PACKAGED[session]
    ? repackage(PACKAGED[session], { drop: options.drop, tones: TONES[session], probes: PROBES[session] })
    : {},
});
// The sound card runs at the rate the engine's audio contexts take: 48 kHz,
// but WebKitGTK's always run at 44.1 kHz.
const pulse = await startPulse(path.join(outDir, 'pulse'), engine === 'webkit' ? 44100 : 48000);
const downloads = path.join(outDir, 'downloads');
fs.mkdirSync(downloads, { recursive: true });
const browser = await launch({ engine, env: pulse.env, downloads });
say('engine', engine);

async function programPage(program, { tap = false, page = null } = {}) {
  const tab = page ?? (await browser.newPage());
  tab.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  tab.on('error', (e) => console.error(`page crashed: ${e.message}`));
  tab.on('close', () => console.error('page closed'));
  tab.on('console', (m) => console.error(`console: ${m.text()}`));
  if (tap) await tab.addProbe(tapSoundOutput);
  await tab.addProbe(watchKeys);
  await tab.goto(server.url + program + '.html' + (options.latency ? '?latency=' + options.latency : ''));
  return tab;
}

// Presses Enter on the focused Start button, as a player would, and waits
// until the program runs (or has already ended). Over WebDriver BiDi Firefox
// takes no Enter on a focused button as a click: there the button is clicked.
async function start(tab) {
  say('focused_before_start', await tab.evaluate(() => document.activeElement && document.activeElement.id));
  if (engine === 'firefox') {
    await tab.click('#start');
  } else {
    await tab.keyboard.press('Enter');
  }
  await tab.waitForFunction(() => ['running', 'ended'].includes(document.body.dataset.state), { timeout: 120000 });
  // Ended before the page set up the program's loader: a file it needs could not be had.
  if (!(await tab.evaluate(() => !!window.Module))) return;
  say('sound_output', await tab.evaluate(() => (window.Module.ringcallSoundOutput ? 'worklet' : 'script-processor')));
  await tab.evaluate(() => {
    const output = window.Module.ringcallSoundOutput;
    if (output) window.ringcallTestRate = output.rate;
  });
  // Each file the program opens from now on, in order (sounds as they load,
  // the save file as it is read).
  await tab.evaluate(() => {
    window.ringcallTestKeys = []; // the Enter on Start was the button's, as it should be
    // Every sound the program loads into a channel, by name, as it loads it.
    window.ringcallTestLoaded = [];
    window.Module.ringcallSoundLoaded = (name) => window.ringcallTestLoaded.push(name);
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
const loaded = (tab) => tab.evaluate(() => window.ringcallTestLoaded.slice());

async function waitLoaded(tab, name, timeout = 60000) {
  await tab.waitForFunction((n) => window.ringcallTestLoaded.includes(n), { timeout, polling: 20 }, name);
}
const blocksSoFar = (tab) => tab.evaluate(() => window.ringcallTestBlocks.length);

// Waits until the tone `hz` (a sound replaced by TONES) is heard in a block
// made after block `from`.
async function waitTone(tab, hz, from, timeout = 60000) {
  await tab.waitForFunction((f, b) => window.ringcallTestToneShare(f, b) > 0.4, { timeout, polling: 50 }, hz, from);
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
    say('guide_status', await tab.evaluate(() => fetch('guide.html').then((r) => r.status)));
    await tab.goto(server.url + 'guide.html');
    say('guide_headings', (await tab.evaluate(() =>
      [...document.querySelectorAll('h2')].map((h) => h.textContent).join(';'))));
    for (const program of ['korlu', 'vennor', 'draxil', 'korlusounds', 'duophon']) {
      await tab.goto(server.url + program + '.html' + (options.latency ? '?latency=' + options.latency : ''));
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
      console.error(`pressing ${chord}`);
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
    const tab = await programPage('draxil', { tap: true });
    await start(tab);
    await sleep(1500);
    await pressKeys(tab, 'Control+P');
    await waitTone(tab, TONES.draxil['punchscan.wav'], 0);
    say('punch_scan', 'heard');
    await sleep(1500);
    const beforeJ = await blocksSoFar(tab);
    await tab.keyboard.press('KeyJ');
    await sleep(1500);
    say('after_j_peak', await tab.evaluate((from) => {
      let peak = 0;
      for (const b of window.ringcallTestBlocks.slice(from)) for (const v of b) peak = Math.max(peak, Math.abs(v));
      return peak;
    }, beforeJ));
    await pressKeys(tab, 'Shift+Escape');
    await sleep(1000);
    await tab.keyboard.press('Enter');
    await waitEnded(tab);
    const { samples, rate } = await takeRecording(tab);
    writeRecording(path.join(outDir, 'played.raw'), samples, rate);
  },

  async 'korlu-save'() {
    const tab = await programPage('korlu');
    if (engine === 'chromium') {
      const cdp = await tab.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    } else if (engine === 'webkit') {
      // MiniBrowser keeps no downloads for a driver: the file the page hands
      // the browser to download is kept from the link instead.
      await tab.addProbe(keepDownloads);
      await tab.reload();
    }
    // The career to start from, loaded as a player would with the file input.
    await tab.upload('#save-load', path.join(outDir, 'before.com'));
    await tab.waitForFunction(() => /was loaded/.test(document.getElementById('status').textContent));
    await tab.focus('#start');
    await start(tab);
    await sleep(1000);
    await tab.keyboard.press('Escape');
    // The keys follow the sounds as the simulator's key script does (the
    // test gives it the same): R after "saved game", Down and Enter after
    // "options".
    await waitLoaded(tab, 'savedgame.wav');
    await sleep(500);
    await tab.keyboard.press('KeyR');
    // Escape cuts each introduction short; no defence is tried, so the bout is
    // lost. Down while "options" plays goes to the menu's second entry, "save
    // the career and quit", and Enter takes it.
    const began = Date.now();
    for (;;) {
      if (Date.now() - began > 420000) throw new Error('the options menu never came');
      await tab.keyboard.press('Escape');
      try {
        await waitLoaded(tab, 'options.wav', 300);
        break;
      } catch (e) {
        if (e.name !== 'TimeoutError') throw e;
      }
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
    await waitLoaded(tab, 'savedgame.wav');
    say('read_after_reload', (await opened(tab)).filter((n) => n.endsWith('.com')).join(' '));
    say('offered', 'savedgame.wav');
    await tab.click('#save-download');
    const file = path.join(downloads, 'korlu.com');
    for (let i = 0; i < 100 && !fs.existsSync(file); ++i) {
      const kept = engine === 'webkit' ? await tab.evaluate(() => window.ringcallTestDownload) : null;
      if (kept) fs.writeFileSync(file, Buffer.from(kept, 'base64'));
      await sleep(100);
    }
    if (fs.existsSync(file)) fs.copyFileSync(file, path.join(outDir, 'korlu.com'));
    say('downloaded', fs.existsSync(file) ? 1 : 0);
  },

  async missing() {
    const tab = await programPage('korlu');
    await start(tab);
    await waitEnded(tab, 120000);
  },

  async 'first-sound'() {
    // The sound card's monitor is recorded from before Start to after the probe.
    const stop = pulse.record(path.join(outDir, 'sink.raw'));
    const tab = await programPage('duophon', { tap: true });
    await start(tab);
    await waitEnded(tab, 120000);
    await sleep(500);
    await stop();
    // And what the audio thread rendered, at the context's own rate.
    writeRecording(path.join(outDir, 'rendered.raw'), (await takeRecording(tab)).samples, null);
    say('context_rate', await tab.evaluate(() => {
      const output = window.Module.ringcallSoundOutput;
      return output ? output.rate : 0;
    }));
  },

  async fallback() {
    const tab = await programPage('duophon', { tap: true });
    await tab.addProbe(() => {
      delete window.AudioWorkletNode;
      window.ringcallTestSpoken = [];
      const speak = window.speechSynthesis.speak.bind(window.speechSynthesis);
      window.speechSynthesis.speak = (u) => {
        window.ringcallTestSpoken.push(u.text);
        speak(u);
      };
    });
    await tab.reload();
    await start(tab);
    await waitEnded(tab, 120000);
    say('spoken', (await tab.evaluate(() => window.ringcallTestSpoken)).join(' | '));
    say('said_on_page', await tab.evaluate(() => document.querySelector('main').textContent.includes(
      'Sound will come a little late')));
    const { samples } = await takeRecording(tab);
    let peak = 0;
    for (const v of samples) peak = Math.max(peak, Math.abs(v));
    say('peak', peak);
  },

  async transfer() {
    const tab = await programPage('korlu');
    await tab.addProbe(() => {
      window.ringcallTestSpoken = [];
      window.speechSynthesis.speak = (u) => window.ringcallTestSpoken.push(u.text);
    });
    if (options.decompression_stream === '0') {
      await tab.addProbe(() => {
        delete window.DecompressionStream;
      });
    }
    await tab.reload();
    say('gunzip', await tab.evaluate(() => (typeof DecompressionStream === 'function' ? 1 : 0)));
    await tab.evaluate(() => {
      window.ringcallTestStatus = [];
      const status = document.getElementById('status');
      new MutationObserver(() => window.ringcallTestStatus.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
    await start(tab);
    await pollPage(tab, () => {
      const stats = window.Module && window.Module.ringcallAudioStats && window.Module.ringcallAudioStats();
      return (stats && stats.firstSoundMs !== null && stats.firstSoundMs !== undefined) ||
        document.body.dataset.state === 'ended';
    }, 60000, 'first sound');
    const code = /^korlu\.(wasm|data)(\.gz)?$/;
    say('fetched', [...new Set(server.requests.filter((n) => code.test(n)))].sort().join(' '));
    say('pako', server.requests.includes('pako_inflate.min.js') ? 1 : 0);
    say('state', await tab.evaluate(() => document.body.dataset.state));
    say('alert', await tab.evaluate(() => document.getElementById('alert').textContent));
    say('spoken', (await tab.evaluate(() => window.ringcallTestSpoken)).join(' | '));
    say('percents', (await tab.evaluate(() => window.ringcallTestStatus))
      .map((t) => /^Loading sounds, (\d+) percent$/.exec(t)?.[1]).filter((p) => p !== undefined).join(' '));
  },

  async gaps() {
    const tab = await programPage('korlu');
    await start(tab);
    await sleep(1500);
    await tab.keyboard.press('Escape');
    // A new career starts (nothing is saved in a fresh browser); Escape cuts
    // the bout's introduction short and the round begins. Over a round's
    // three minutes keys are pressed as a player would, a chord every second
    // or so, right or wrong.
    await sleep(3000);
    await tab.keyboard.press('Escape');
    await sleep(Number(options.intro_ms ?? 3000));
    // busy=1: a second process keeps one of the machine's cores busy
    // meanwhile, as another program on a player's computer would.
    const busy = options.busy === '1' ? spawn('sh', ['-c', 'exec yes > /dev/null'], { stdio: 'ignore' }) : null;
    await tab.evaluate(() => window.Module.ringcallResetStats());
    const recording = path.join(outDir, 'round.raw');
    const stopRecording = pulse.record(recording);
    const chords = ['Control+G', 'Shift+G', 'Control+M', 'Control+Y', 'Control+J', 'Shift+J', 'Control+V',
      'Shift+Y', 'Shift+H'];
    const roundMs = Number(options.round_ms ?? 185000);
    const began = Date.now();
    try {
      for (let i = 0; Date.now() - began < roundMs; ++i) {
        await pressKeys(tab, chords[i % chords.length]);
        await sleep(900 + (i % 5) * 100);
      }
    } finally {
      if (busy) busy.kill();
      await stopRecording();
    }
    const stats = await tab.evaluate(() => window.Module.ringcallAudioStats());
    for (const [k, v] of Object.entries(stats)) say(k, v);
    // The crowd plays under the whole round: a stretch of exact silence in
    // the middle of it is sound the browser failed to deliver in time.
    const { gaps, longestMs } = silentGaps(recording, pulse.rate);
    say('silent_gaps', gaps);
    say('longest_gap_ms', longestMs.toFixed(1));
    fs.rmSync(recording);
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
  pulse.stop();
}
process.exit(failed ? 1 : 0);
