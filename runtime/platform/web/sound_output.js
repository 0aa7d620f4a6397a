// The page's side of the sound output: the browser's audio thread runs the
// program's own mixer in an AudioWorklet (mixer_processor.js with the module
// ringcall-mixer.wasm), so the sound no longer waits for the page's busy main
// thread. The page opens it on Start, before the program runs; the program's
// sound device then hands every change to it (platform.js, sound_output.cpp).
//
//   RingcallSound.missing()      why there is no audio worklet here (an old
//                                browser, or a page on plain HTTP from another
//                                computer), or '' where there is one
//   RingcallSound.open(options)  a promise of the output, or of null where
//                                there is none; call it in the Start click,
//                                which the browser needs before it plays.
//                                options: latencyHint, capture (an array that
//                                receives the rendered sound in blocks of 1024
//                                interleaved stereo frames, for tests)
(function () {
  'use strict';

  // The latency the page asks of the browser when none is given (?latency=
  // on the page's address). Chromium's smallest (0: one 128-frame quantum)
  // underran here even on an idle machine, a click each time; 'interactive'
  // (512 frames there) played a round of korlu with one core busy without
  // one. Firefox and WebKit give about the same for both.
  const kLatencyHint = 'interactive';
  const kBlockFrames = 1024;

  function missing() {
    if (!window.isSecureContext) {
      return 'this page is not a secure one: serve it over HTTPS or from localhost';
    }
    if (typeof AudioWorkletNode !== 'function' || !window.AudioContext) {
      return 'this browser has no audio worklet: use a recent Chrome, Edge, Firefox or Safari';
    }
    return '';
  }

  function latencyHint(given) {
    if (given !== undefined && given !== null && given !== '') {
      return /^[0-9.]+$/.test(String(given)) ? Number(given) : String(given);
    }
    return kLatencyHint;
  }

  // iPhone and iPad: the game's sound plays whatever the ringer switch says.
  function asPlayback() {
    try {
      if (navigator.audioSession) navigator.audioSession.type = 'playback';
    } catch (e) {
      // an older audioSession: the switch decides
    }
  }

  class Output {
    constructor(context, node, options) {
      this.context = context;
      this.node = node;
      this.rate = context.sampleRate;
      this.pending = [];
      this.transfers = [];
      this.flushing = false;
      this.started = context.currentTime;
      this.onEnded = null; // (voice, sequence): the program's sound device hears of each end
      this.counts = { quanta: 0, unready: 0 }; // the worklet's, as it last posted them
      this.sounding = false; // whether the last quantum the worklet told of held sound
      this.captured = options.capture || null;
      this.stats = null;
      this.resetStats();
      node.port.onmessage = (e) => this.receive(e.data);
      if (this.captured) node.port.postMessage({ op: 'capture', on: true });
    }

    resetStats() {
      this.stats = {
        firstSoundMs: this.stats ? this.stats.firstSoundMs : null,
        lastSoundMs: 0,
        silentSinceMs: 0,
        keyToSound: [],
        lastKey: 0,
        at: { ...this.counts, underruns: this.underruns() },
      };
    }

    // The browser's own count of underruns of the audio context, where it
    // keeps one (AudioContext.playbackStats); null elsewhere.
    underruns() {
      const s = this.context.playbackStats;
      return s && typeof s.underrunEvents === 'number' ? s.underrunEvents : null;
    }

    // What the page's measurements and tests read (Module.ringcallAudioStats):
    // since the last reset, the quanta rendered, the underruns the browser
    // counted (null where it counts none) and the quanta the worklet rendered
    // silent because its module did not run yet; `late` is both together.
    audioStats() {
      const at = this.stats.at;
      const browser = this.underruns();
      const underruns = browser === null || at.underruns === null ? null : browser - at.underruns;
      const unready = this.counts.unready - at.unready;
      return {
        output: 'worklet',
        callbacks: this.counts.quanta - at.quanta,
        late: (underruns || 0) + unready,
        underruns,
        unready,
        periodFrames: 128,
        sampleRate: this.rate,
        baseLatency: this.context.baseLatency ?? null,
        outputLatency: this.context.outputLatency ?? null,
        firstSoundMs: this.stats.firstSoundMs,
        // While sound plays, it plays now.
        lastSoundMs: this.sounding ? performance.now() : this.stats.lastSoundMs,
      };
    }

    receive(m) {
      if (m.op === 'ended') {
        if (this.onEnded) for (let i = 0; i < m.ends.length; i += 2) this.onEnded(m.ends[i], m.ends[i + 1]);
      } else if (m.op === 'sounding') {
        // The message comes a moment after the quantum was rendered: the
        // times measured from it are the most the sound took, never less.
        const s = this.stats;
        const now = performance.now();
        const keys = window.Module && window.Module.ringcallKeyState;
        const key = keys ? keys.time : 0;
        if (s.firstSoundMs !== null && key > s.silentSinceMs && key > s.lastKey) {
          s.keyToSound.push({ keyMs: key, blockMs: now, frame: m.frame });
          s.lastKey = key;
        }
        if (s.firstSoundMs === null) s.firstSoundMs = now;
        s.lastSoundMs = now;
        this.sounding = true;
      } else if (m.op === 'silent') {
        this.stats.silentSinceMs = performance.now();
        this.stats.lastSoundMs = this.stats.silentSinceMs;
        this.sounding = false;
      } else if (m.op === 'counts') {
        this.counts = { quanta: m.quanta, unready: m.unready };
      } else if (m.op === 'captured' && this.captured) {
        for (let at = 0; at < m.samples.length; at += 2 * kBlockFrames) {
          this.captured.push(m.samples.subarray(at, Math.min(m.samples.length, at + 2 * kBlockFrames)));
        }
      }
    }

    // Queues one item for the audio thread; everything queued while the
    // program runs goes in one message when it next gives the browser a turn.
    post(item, transfer) {
      this.pending.push(item);
      if (transfer) this.transfers.push(...transfer);
      if (this.flushing) return;
      this.flushing = true;
      queueMicrotask(() => {
        this.flushing = false;
        const items = this.pending;
        const transfers = this.transfers;
        this.pending = [];
        this.transfers = [];
        this.node.port.postMessage({ op: 'batch', items }, transfers);
      });
    }

    // Frames the context has played since the output opened.
    framesPlayed() {
      return Math.round((this.context.currentTime - this.started) * this.rate);
    }

    // The program failed: its sound stops at once.
    silence() {
      this.node.disconnect();
    }

    close() {
      this.node.disconnect();
    }
  }

  // Some browsers start a context's clock a while after it says it runs, and
  // the sound card's stream takes a moment more to settle, dropping what it
  // is given before: the program starts once the clock has moved a fifth of
  // a second, so that its first sound is heard from its first sample. After
  // a few seconds it starts regardless.
  async function clockRunning(context) {
    const from = context.currentTime;
    for (let waited = 0; waited < 3000 && context.currentTime - from < 0.2; waited += 10) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  }

  async function open(options = {}) {
    if (missing()) return null;
    asPlayback();
    // Made in the Start click itself: a browser lets sound start only there.
    const context = new AudioContext({ latencyHint: latencyHint(options.latencyHint) });
    const running = context.resume().catch(() => {});
    const [, bytes] = await Promise.all([
      context.audioWorklet.addModule('ringcall-mixer-processor.js'),
      fetch('ringcall-mixer.wasm').then((r) => {
        if (!r.ok) throw new Error('ringcall-mixer.wasm: ' + r.status);
        return r.arrayBuffer();
      }),
    ]);
    const node = new AudioWorkletNode(context, 'ringcall-mixer', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
    });
    // The module is compiled and started before the node plays: compiling
    // while sound plays can stall the browser's audio.
    const ready = new Promise((resolve) => {
      node.port.onmessage = (e) => {
        if (e.data.op === 'ready') resolve();
      };
    });
    node.port.postMessage({ op: 'module', bytes }, [bytes]);
    await ready;
    node.connect(context.destination);
    await running;
    await clockRunning(context);
    return new Output(context, node, options);
  }

  window.RingcallSound = { missing, open };
})();
