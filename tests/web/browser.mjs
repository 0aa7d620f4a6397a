// Starts a browser for the web tests, in one of three engines, each from
// Debian's packages, headless or on the virtual display the test runs on,
// with a fresh profile each time and nothing fetched but from 127.0.0.1:
//
//   chromium  Debian's chromium, through puppeteer-core (DevTools protocol)
//   firefox   Debian's firefox-esr, through puppeteer-core (WebDriver BiDi);
//             its sound needs a PulseAudio server (startPulse below)
//   webkit    WebKitGTK's MiniBrowser (Safari's engine), through
//             WebKitWebDriver and selenium-webdriver (classic WebDriver: no
//             preload scripts, so probes are put in after a page loads)
//
// Every engine's page offers the part of puppeteer's Page that the sessions
// use: goto, reload, title, evaluate, waitForFunction, click, focus,
// keyboard (with puppeteer's key names), addProbe (a script run before the
// page's own where the engine can, else right after it loads), upload (a file
// into a file input), close, on.
// No engine downloads anything: the paths are the system's.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const ENGINES = ['chromium', 'firefox', 'webkit'];
export const CHROMIUM = process.env.RINGCALL_CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.RINGCALL_FIREFOX || '/usr/bin/firefox-esr';
export const WEBKIT_DRIVER = process.env.RINGCALL_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function onPath(program) {
  return (process.env.PATH || '').split(':').some((dir) => dir && fs.existsSync(path.join(dir, program)));
}

// MiniBrowser lives in WebKitGTK's own library folder.
function miniBrowser() {
  const found = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1', '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0',
    '/usr/lib/webkit2gtk-4.1', '/usr/lib/webkit2gtk-4.0']
    .map((dir) => path.join(dir, 'MiniBrowser')).find((p) => fs.existsSync(p));
  return process.env.RINGCALL_MINIBROWSER || found || null;
}

// Why `engine` cannot run here, in one line; '' when it can.
export function missingEngine(engine) {
  if (engine === 'chromium') return fs.existsSync(CHROMIUM) ? '' : `no chromium at ${CHROMIUM}`;
  if (engine === 'firefox') {
    if (!fs.existsSync(FIREFOX)) return `no firefox-esr at ${FIREFOX}`;
    return onPath('pulseaudio') ? '' : 'firefox needs pulseaudio for its sound';
  }
  if (engine === 'webkit') {
    if (!fs.existsSync(WEBKIT_DRIVER)) return `no WebKitWebDriver at ${WEBKIT_DRIVER} (webkit2gtk-driver)`;
    if (!miniBrowser()) return 'no WebKitGTK MiniBrowser';
    if (!process.env.DISPLAY) return 'WebKitGTK needs a display (xvfb-run)';
    return onPath('pulseaudio') ? '' : 'webkit needs pulseaudio for its sound';
  }
  return `no engine ${engine}`;
}

// A PulseAudio server of the session's own, on a socket in `dir`, with one
// null sink at `rate` whose monitor can be recorded: the sound card that the
// browsers play to, and that records what they played. Returns
// {env, stop, record(file) → stop}.
export async function startPulse(dir, rate = 48000) {
  fs.mkdirSync(dir, { recursive: true });
  const socket = path.join(dir, 'pulse.sock');
  // The server's own rate is the sink's, which the browsers then take for
  // their audio contexts: what they play reaches the recording unresampled.
  const config = path.join(dir, 'daemon.conf');
  fs.writeFileSync(config,
    `default-sample-rate = ${rate}\nalternate-sample-rate = ${rate}\ndefault-sample-format = float32le\n`);
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir, PULSE_CONFIG: config };
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit',
    '--use-pid-file=no', '--system=no', '--log-target=stderr', '--log-level=error',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    `--load=module-null-sink sink_name=ringcall rate=${rate} channels=2 format=float32le`,
    '--load=module-always-sink'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  server.stderr.on('data', (d) => { errors += d; });
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i) await sleep(50);
  if (!fs.existsSync(socket)) {
    server.kill();
    throw new Error('pulseaudio did not start: ' + errors);
  }
  const pulseEnv = { PULSE_SERVER: `unix:${socket}`, PULSE_SINK: 'ringcall' };
  return {
    env: pulseEnv,
    rate,
    // Records the sink's monitor, interleaved stereo 32-bit floats at its
    // rate, until the returned function is called.
    record(file) {
      const recorder = spawn('parec', ['-d', 'ringcall.monitor', '--format=float32le', `--rate=${rate}`,
        '--channels=2', '--latency-msec=10', file], { env: { ...env, ...pulseEnv }, stdio: 'ignore' });
      return async () => {
        recorder.kill('SIGINT');
        await new Promise((r) => recorder.once('exit', r));
      };
    },
    stop() {
      server.kill();
    },
  };
}

// Polls `fn` in the page from the driver's side, one call every 100 ms, until
// it returns a value other than null, undefined or false, and returns that
// value; throws naming `what` after `timeoutMs`. (In Firefox over WebDriver
// BiDi a wait made inside the page can time out while the page plays.)
export async function pollPage(tab, fn, timeoutMs, what) {
  for (const end = Date.now() + timeoutMs; ;) {
    const value = await tab.evaluate(fn);
    if (value !== null && value !== undefined && value !== false) return value;
    if (Date.now() > end) throw new Error(`no ${what} within ${timeoutMs / 1000} s`);
    await sleep(100);
  }
}

// Stretches of at least 2 ms of exact silence, on both sides, between the
// first and the last sound of a recording (interleaved stereo floats at `rate`).
// The audio worklet's output is never exact silence (it keeps a floor far
// below hearing), so at a float sound card these are what the way there put in.
export function silentGaps(file, rate) {
  const bytes = fs.readFileSync(file);
  const x = new Float32Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.byteLength / 8) * 2);
  const frames = x.length / 2;
  const loud = (i) => x[2 * i] !== 0 || x[2 * i + 1] !== 0;
  let first = 0;
  while (first < frames && !loud(first)) ++first;
  let last = frames - 1;
  while (last > first && !loud(last)) --last;
  const least = Math.round(rate / 500);
  let gaps = 0;
  let longest = 0;
  for (let i = first; i <= last;) {
    if (loud(i)) {
      ++i;
      continue;
    }
    let end = i;
    while (end <= last && !loud(end)) ++end;
    if (end - i >= least) {
      ++gaps;
      longest = Math.max(longest, end - i);
    }
    i = end;
  }
  return { gaps, longestMs: (1000 * longest) / rate };
}

// puppeteer's key names as the engines' drivers take them.
const BIDI_KEYS = { Space: ' ' };

function wrapKeyboard(keyboard, names) {
  const name = (k) => names[k] ?? k;
  return {
    press: (k) => keyboard.press(name(k)),
    down: (k) => keyboard.down(name(k)),
    up: (k) => keyboard.up(name(k)),
  };
}

async function launchPuppeteer(engine, { extraArgs = [], env = {}, downloads = null }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `ringcall-${engine}-`));
  const common = { headless: true, userDataDir: profile, env: { ...process.env, ...env } };
  const browser = engine === 'chromium'
    ? await puppeteer.launch({
      ...common,
      executablePath: CHROMIUM,
      // Sound goes to the session's sound card, which records it.
      ignoreDefaultArgs: ['--mute-audio'],
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--disable-extensions',
        '--autoplay-policy=no-user-gesture-required',
        // Keeps timers and audio running at full rate in a page nobody looks at.
        '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows',
        ...extraArgs,
      ],
    })
    : await puppeteer.launch({
      ...common,
      browser: 'firefox',
      executablePath: FIREFOX,
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.block-webaudio': false,
        'network.dns.disableIPv6': true,
        'browser.download.folderList': 2,
        'browser.download.dir': downloads ?? profile,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
        // persist() asks the player in a prompt, which nobody answers here:
        // the profile answers no at once.
        'dom.storageManager.prompt.testing': true,
        'dom.storageManager.prompt.testing.allow': false,
      },
    });
  const newPage = browser.newPage.bind(browser);
  browser.engine = engine;
  browser.newPage = async () => {
    const page = await newPage();
    const keyboard = wrapKeyboard(page.keyboard, engine === 'firefox' ? BIDI_KEYS : {});
    Object.defineProperty(page, 'keyboard', { get: () => keyboard });
    page.addProbe = (fn) => page.evaluateOnNewDocument(fn);
    page.upload = async (selector, file) => (await page.$(selector)).uploadFile(file);
    return page;
  };
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// WebKitGTK through classic WebDriver: a small page object over
// selenium-webdriver with the methods the sessions use.
async function launchWebKit({ env = {} }) {
  const { Builder, By, Key } = await import('selenium-webdriver');
  const port = await freePort();
  const driverProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`], {
    env: { ...process.env, ...env }, stdio: 'ignore' });
  let driver = null;
  for (let i = 0; i < 100 && !driver; ++i) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] },
      }).build();
    } catch (e) {
      if (i === 99) {
        driverProcess.kill();
        throw e;
      }
      await sleep(100);
    }
  }
  const KEYS = {
    Enter: Key.ENTER, Escape: Key.ESCAPE, Space: ' ', Tab: Key.TAB,
    Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
    F1: Key.F1, F2: Key.F2, F3: Key.F3, F4: Key.F4, F5: Key.F5, F6: Key.F6, F7: Key.F7,
  };
  const keyOf = (k) => {
    if (KEYS[k]) return KEYS[k];
    const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(k);
    if (m) return (m[1] ?? m[2]).toLowerCase();
    return k.length === 1 ? k.toLowerCase() : k;
  };
  // One window per page: every command first switches to its page's window,
  // one command at a time (two pages' commands may be awaited together).
  let current = null;
  let last = Promise.resolve();
  const inWindow = (handle, work) => {
    const run = last.then(async () => {
      if (current !== handle) {
        await driver.switchTo().window(handle);
        current = handle;
      }
      return work();
    });
    last = run.catch(() => {});
    return run;
  };
  function makePage(handle) {
    const probes = [];
    const use = (work) => inWindow(handle, work);
    const call = (fn, args) => use(() => driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args));
    return {
      async goto(url) {
        await use(() => driver.get(url));
        for (const probe of probes) await call(probe, []);
      },
      async reload() {
        await use(() => driver.navigate().refresh());
        for (const probe of probes) await call(probe, []);
      },
      title: () => use(() => driver.getTitle()),
      evaluate: (fn, ...args) => call(fn, args),
      async waitForFunction(fn, options = {}, ...args) {
        const timeout = options.timeout ?? 30000;
        const polling = typeof options.polling === 'number' ? options.polling : 50;
        const until = Date.now() + timeout;
        for (;;) {
          const value = await call(fn, args);
          if (value) return value;
          if (Date.now() > until) {
            const error = new Error(`waiting for ${String(fn).slice(0, 80)} failed: timeout ${timeout} ms`);
            error.name = 'TimeoutError';
            throw error;
          }
          await sleep(polling);
        }
      },
      click: (selector) => use(async () => (await driver.findElement(By.css(selector))).click()),
      focus: (selector) => call((s) => document.querySelector(s).focus(), [selector]),
      // Puts `file` in the file input `selector`, as choosing it would.
      upload: (selector, file) => use(async () => (await driver.findElement(By.css(selector))).sendKeys(file)),
      keyboard: {
        press: (k) => use(() => driver.actions({ async: true }).sendKeys(keyOf(k)).perform()),
        down: (k) => use(() => driver.actions({ async: true }).keyDown(keyOf(k)).perform()),
        up: (k) => use(() => driver.actions({ async: true }).keyUp(keyOf(k)).perform()),
      },
      addProbe: async (fn) => {
        probes.push(fn);
      },
      close: () => use(async () => {
        await driver.close();
        current = null;
      }),
      on() {}, // WebKitWebDriver passes on no console or errors
    };
  }
  let opened = 0;
  return {
    engine: 'webkit',
    // The first page is the session's window; each further one a new tab.
    async newPage() {
      await last;
      if (opened++ > 0) await driver.switchTo().newWindow('tab');
      current = await driver.getWindowHandle();
      return makePage(current);
    },
    async close() {
      try {
        await driver.quit();
      } finally {
        driverProcess.kill();
      }
    },
  };
}

// options: extraArgs (chromium), env (added to the browser's environment:
// PULSE_SERVER for the sound), downloads (firefox's download folder).
export async function launch({ engine = 'chromium', ...options } = {}) {
  if (engine === 'webkit') return launchWebKit(options);
  return launchPuppeteer(engine, options);
}
