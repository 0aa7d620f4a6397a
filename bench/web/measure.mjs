// Measures the web release in a browser (through the test driver's
// browsers and static server in tests/web/: Debian's chromium by default), on
// a bare harness page (bench/web/harness.html) served beside the release's
// files. Prints figures; asserts nothing.
//
//   node bench/web/measure.mjs MODE --dir build-web/ringcall-<version>-web [options]
//
//   --engine E     chromium, firefox or webkit (webkit under xvfb-run)
//   --latency L    the audio context's latency hint: interactive, playback,
//                  or seconds (0 asks for the least the browser gives)
//   --output sdl   SDL's sound on the page's main thread instead of the
//                  audio worklet
//
//   start  --program P [--runs N]           Start to the first block holding sound
//   gaps   --program P [--seconds S] [--busy] [--keys K]
//                                           audio blocks delivered late during S
//                                           seconds (default 180) after Escape
//                                           skipped the title; --busy keeps one
//                                           core busy meanwhile (`yes`); --keys
//                                           presses key K every 2 s meanwhile
//   keys   --program P [--presses N] [--key K] [--busy]
//                                           key event to the first mixed block
//                                           holding sound, out of silence, N
//                                           times (default 50, key ArrowDown:
//                                           korlusounds)
//   main   --program P [--seconds S] [--keys K]
//                                           the page's main-thread time per
//                                           second of play (Chromium's own
//                                           task and script durations) over S
//                                           seconds (default 60) after Escape
//                                           skipped the title, K pressed every
//                                           2 s (chromium only)
//   waits  --bench-dir DIR [--count N]      20 ms waits on the real host: the
//                                           web build of realhost_wait_bench
//                                           (tools/build-web.sh --bench) in DIR
//   decode --bench-dir DIR --dir DIR [--program P] [--runs N]
//                                           decoding every sound of each
//                                           program (or of P) from its data
//                                           package: the web build of
//                                           sound_decode_bench in --bench-dir
//   visit  --program P [--runs N]           a first visit to P's own page: the
//                                           files fetched and their bytes (as
//                                           served, and gzipped), and Start to
//                                           the first sound
//   --gzip         the server sends every file gzipped, as many servers do
//   --no-decompression-stream
//                  the page without DecompressionStream, as in Safari before
//                  16.4: the code and sounds are gunzipped by pako
//   start and visit also take --throttle MBITS,MS: the network emulated at MBITS
//   Mbit/s each way with MS of latency (puppeteer's emulateNetworkConditions),
//   and the page's cache off, as on a first visit.
//   Every mode takes --args "..." (the program's arguments, e.g. "--period 1024").
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const { serve } = await import(path.join(root, 'tests/web/serve.mjs'));
const { launch, silentGaps, startPulse } = await import(path.join(root, 'tests/web/browser.mjs'));

// MODE, then --name value pairs; --busy, --gzip and --no-decompression-stream
// stand alone.
function options(argv) {
  const o = { mode: argv[0] };
  for (let i = 1; i < argv.length; ++i) {
    const name = argv[i].replace(/^--/, '');
    if (['busy', 'gzip', 'no-decompression-stream'].includes(name)) o[name] = true;
    else o[name] = argv[++i];
  }
  return o;
}
const o = options(process.argv.slice(2));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1)))];

// --throttle MBITS,MS: the network emulated, and the page's cache off, as on
// a first visit; --no-decompression-stream: the page without it.
async function emulate(page) {
  if (o['no-decompression-stream']) await page.addProbe(() => { delete window.DecompressionStream; });
  if (!o.throttle) return;
  const [mbits, ms] = o.throttle.split(',').map(Number);
  await page.setCacheEnabled(false);
  const bytesPerSecond = (mbits * 1e6) / 8;
  await page.emulateNetworkConditions({ download: bytesPerSecond, upload: bytesPerSecond, latency: ms });
}

async function openProgram(browser, server, program, args, data = true) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await emulate(page);
  const query = new URLSearchParams({ program, args: args ?? '', data: data ? '1' : '0', latency: o.latency ?? '',
    output: o.output ?? '' });
  await page.goto(`${server.url}harness.html?${query}`);
  await page.click('#app'); // starts the program with a user gesture, which Firefox and WebKit need to play
  return page;
}

async function waitFor(page, fn, timeoutMs, what, arg) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    if (Date.now() > end) {
      const state = await page.evaluate(() => JSON.stringify({ output: bench.output, reports: bench.reports, exit: bench.exit }));
      throw new Error(`timed out waiting for ${what}; page: ${state}`);
    }
    await sleep(50);
  }
}

const firstSound = (page) =>
  waitFor(page, () => typeof Module.ringcallAudioStats === 'function' && Module.ringcallAudioStats().firstSoundMs !== null
    ? Module.ringcallAudioStats().firstSoundMs - bench.startMs : null, 60000, 'the first sound');

async function measureStart(browser, server) {
  const runs = Number(o.runs ?? 3);
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const page = await openProgram(browser, server, o.program, o.args);
    times.push(await firstSound(page));
    await page.close();
  }
  console.log(`${o.program}: Start to first sound, ${runs} runs: ${times.map((t) => t.toFixed(0)).join(', ')} ms`);
}

async function measureGaps(browser, server) {
  const seconds = Number(o.seconds ?? 180);
  const page = await openProgram(browser, server, o.program, o.args);
  await firstSound(page);
  await page.keyboard.press('Escape');
  await sleep(2000);
  let busy = null;
  if (o.busy) busy = spawn('sh', ['-c', 'exec yes > /dev/null'], { stdio: 'ignore' });
  const recording = path.join(pulseDir, 'round.raw');
  const stopRecording = pulse.record(recording);
  try {
    await page.evaluate(() => Module.ringcallResetStats());
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      await sleep(2000);
      if (o.keys) await page.keyboard.press(o.keys);
    }
    await stopRecording();
    const heard = silentGaps(recording, pulse.rate);
    const stats = await page.evaluate(() => Module.ringcallAudioStats());
    const exit = await page.evaluate(() => bench.exit);
    console.log(`${o.engine ?? 'chromium'} ${o.program} ${o.args ?? ''} latency hint ${o.latency ?? 'default'}` +
      `${o.busy ? ' (one core busy)' : ''}: ${seconds} s, ${stats.output}, ` +
      `${stats.callbacks} blocks of ${stats.periodFrames} frames at ${stats.sampleRate} Hz, ${stats.late} late` +
      (stats.worstLateMs !== undefined ? `, worst ${stats.worstLateMs.toFixed(1)} ms late` : '') +
      (stats.underruns !== undefined ? `, underruns ${stats.underruns ?? 'not counted by this browser'}` +
        `, quanta without the module ${stats.unready}` : '') +
      `; at the sound card ${heard.gaps} stretches of silence of 2 ms or more, the longest ` +
      `${heard.longestMs.toFixed(1)} ms` + (exit !== null ? ` (program ended with ${exit} during the run)` : ''));
  } finally {
    if (busy) busy.kill();
  }
}

async function measureKeys(browser, server) {
  const presses = Number(o.presses ?? 50);
  const key = o.key ?? 'ArrowDown';
  const page = await openProgram(browser, server, o.program, o.args);
  await firstSound(page);
  const busy = o.busy ? spawn('sh', ['-c', 'exec yes > /dev/null'], { stdio: 'ignore' }) : null;
  try {
    await pressKeys(page, presses, key);
  } finally {
    if (busy) busy.kill();
  }
}

async function pressKeys(page, presses, key) {
  // The first press ends the introduction; each further one comes out of
  // silence: the program has sounded nothing for 300 ms. The next press waits
  // for this one's sound, since a press made before it would be taken for the
  // one that started it.
  await page.keyboard.press(key);
  const entries = [];
  let missed = 0;
  for (let i = 0; i < presses; ++i) {
    await waitFor(page, () => performance.now() - Module.ringcallAudioStats().lastSoundMs > 300, 30000, 'silence');
    const count = await page.evaluate(() => Module.ringcallKeyToSound().length);
    await page.keyboard.press(key);
    try {
      entries.push(await waitFor(page, (n) => Module.ringcallKeyToSound()[n], 5000, 'the sound of the key', count));
    } catch {
      ++missed;
    }
  }
  const stats = await page.evaluate(() => Module.ringcallAudioStats());
  const made = entries.map((e) => e.blockMs - e.keyMs).sort((a, b) => a - b);
  const base = stats.baseLatency ? 1000 * stats.baseLatency : 0;
  // With SDL's ScriptProcessor the block's own time is when it was made; with
  // the audio worklet, when the page heard that the quantum was made (a
  // message later: never less than it took).
  const where = stats.output === 'worklet' ? 'the audio thread rendered it (as its message reached the page)'
    : 'the block holding it was made';
  let line = `${o.engine ?? 'chromium'} ${o.program} ${o.args ?? ''} latency hint ${o.latency ?? 'default'}` +
    `${o.busy ? ' (one core busy)' : ''}: ${entries.length} of ${presses} presses (${missed} made no sound), ` +
    `${stats.output}, period ${stats.periodFrames} at ${stats.sampleRate} Hz; key to when ${where}: median ` +
    `${quantile(made, 0.5).toFixed(1)} ms, worst ${made[made.length - 1].toFixed(1)} ms; with baseLatency: median ` +
    `${(quantile(made, 0.5) + base).toFixed(1)} ms, worst ${(made[made.length - 1] + base).toFixed(1)} ms; browser ` +
    `reports baseLatency ${fmtSeconds(stats.baseLatency)}, outputLatency ${fmtSeconds(stats.outputLatency)}`;
  if (stats.underruns !== undefined) line += `; underruns ${stats.underruns ?? 'not counted'}`;
  console.log(line);
}

async function measureMain(browser, server) {
  const seconds = Number(o.seconds ?? 60);
  const page = await openProgram(browser, server, o.program, o.args);
  await firstSound(page);
  await page.keyboard.press('Escape');
  await sleep(2000);
  const before = await page.metrics();
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    await sleep(2000);
    if (o.keys) await page.keyboard.press(o.keys);
  }
  const after = await page.metrics();
  const stats = await page.evaluate(() => Module.ringcallAudioStats());
  const per = (name) => ((1000 * (after[name] - before[name])) / seconds).toFixed(1);
  console.log(`${o.program} ${o.args ?? ''} ${stats.output}: main thread per second of play: tasks ${per('TaskDuration')} ms, ` +
    `script ${per('ScriptDuration')} ms, layout ${per('LayoutDuration')} ms (over ${seconds} s)`);
}

const fmtSeconds = (s) => (s === null || s === undefined ? 'n/a' : `${(s * 1000).toFixed(1)} ms`);

async function measureWaits(browser, server) {
  const count = Number(o.count ?? 1000);
  const page = await browser.newPage();
  const query = new URLSearchParams({ program: 'realhost_wait_bench', args: `overshoot ${count} 20`, data: '0',
    code: 'wasm' });
  await page.goto(`${server.url}harness.html?${query}`);
  await page.evaluate(() => benchStart());
  await waitFor(page, () => bench.exit !== null, 600000, 'the wait benchmark');
  for (const line of await page.evaluate(() => bench.output)) console.log(line);
}

// Each program's sounds decoded in the browser by the web build of
// sound_decode_bench, served beside the release's data packages.
async function measureDecode(browser, server) {
  const programs = o.program ? [o.program] : ['korlu', 'vennor', 'draxil', 'korlusounds', 'duophon'];
  for (const program of programs) {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    const query = new URLSearchParams({ program: 'sound_decode_bench', args: `--rounds ${o.runs ?? 5} ${program}`,
      data: program, code: 'wasm' });
    await page.goto(`${server.url}harness.html?${query}`);
    await page.evaluate(() => benchStart());
    await waitFor(page, () => bench.exit !== null, 120000, 'the benchmark to end');
    const out = await page.evaluate(() => bench.output);
    for (const line of out) console.log(line);
    await page.close();
  }
}

// A first visit to the program's own page, as a player makes it: every file
// the page fetches, with its bytes as served (as they are, or gzipped with
// --gzip) and as gzip -9 makes them, and the time from pressing Start to the
// first sound.
async function measureVisit(browser, server) {
  const runs = Number(o.runs ?? 3);
  const times = [];
  let files = null;
  for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    await emulate(page);
    const served = new Map();
    page.on('response', (r) => {
      const name = new URL(r.url()).pathname.replace(/^\/+/, '');
      served.set(name, Number(r.headers()['content-length'] ?? 0));
    });
    await page.goto(`${server.url}${o.program}.html`);
    await page.evaluate(() => {
      document.getElementById('start').addEventListener('click', () => { window.visitStartMs = performance.now(); },
        { capture: true });
    });
    if (o.engine === 'firefox') await page.click('#start');
    else {
      await page.focus('#start');
      await page.keyboard.press('Enter');
    }
    times.push(await waitFor(page, () => window.Module && typeof Module.ringcallAudioStats === 'function' &&
      Module.ringcallAudioStats().firstSoundMs !== null ? Module.ringcallAudioStats().firstSoundMs - window.visitStartMs
      : null, 120000, 'the first sound'));
    files = served;
    await page.close();
  }
  let raw = 0;
  let gzipped = 0;
  for (const [name, bytes] of [...files].sort()) {
    const file = path.join(dir, name);
    // A .gz file is not gzipped again by a server.
    const packed = fs.existsSync(file) && !name.endsWith('.gz')
      ? zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length : bytes;
    console.log(`  ${name.padEnd(32)} ${String(bytes).padStart(9)} bytes, gzipped ${String(packed).padStart(9)}`);
    raw += bytes;
    gzipped += packed;
  }
  console.log(`${o.program}: first visit ${files.size} files, ${(raw / 1e6).toFixed(2)} MB as served, ` +
    `${(gzipped / 1e6).toFixed(2)} MB gzipped; Start to first sound${o.throttle ? ` at ${o.throttle} (Mbit/s, ms)` : ''}, ` +
    `${runs} runs: ${times.map((t) => t.toFixed(0)).join(', ')} ms`);
}

const modes = { start: measureStart, gaps: measureGaps, keys: measureKeys, main: measureMain, waits: measureWaits,
  decode: measureDecode, visit: measureVisit };
if (!modes[o.mode]) {
  console.error('usage: node bench/web/measure.mjs start|gaps|keys|main|waits|decode|visit --dir DIR ... (see the top of the file)');
  process.exit(2);
}
// The browser closes first: the server's close waits for its connections.
const dir = path.resolve(o.mode === 'waits' ? o['bench-dir'] : o.dir);
const overrides = { 'harness.html': path.join(here, 'harness.html') };
if (o.mode === 'decode') {
  for (const file of ['sound_decode_bench.js', 'sound_decode_bench.wasm']) overrides[file] = path.resolve(o['bench-dir'], file);
}
const server = await serve(dir, { overrides, gzip: Boolean(o.gzip) });
const pulseDir = path.join(process.env.TMPDIR || '/tmp', `ringcall-measure-${process.pid}`);
const pulse = await startPulse(pulseDir, o.engine === 'webkit' ? 44100 : 48000);
const browser = await launch({ engine: o.engine ?? 'chromium', env: pulse.env });
try {
  await modes[o.mode](browser, server);
} finally {
  await browser.close();
  await server.close();
  pulse.stop();
}
