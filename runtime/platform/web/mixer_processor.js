// The browser's audio thread: an AudioWorkletProcessor that runs the
// program's mixer (mixer_module.cpp, built as ringcall-mixer.wasm) and renders
// each quantum of 128 frames into the node's stereo output.
//
// The page posts it, over the node's port and in order: the module's bytes
// ({op: 'module', bytes}), then batches ({op: 'batch', items}) of sounds
// ({op: 'sound', id, channels, rate, frames, samples, doubled}, each sent once,
// its arrays transferred) and changes ([kind, voice, value, sound, background
// level, all level, sequence], as the program's mixer made them); and
// {op: 'capture', on} for tests. It posts back
// {op: 'ready'} once the module runs, {op: 'ended', ends: [voice, sequence,
// ...]} in the quantum in which the last sample of a sound played once was
// rendered (the sequence is that of the last change the voice had then),
// {op: 'sounding', frame} at the first quantum that holds sound after silence
// and {op: 'silent', frame} at the first silent one after sound,
// {op: 'captured', samples} about once a second while capturing (and when it
// stops), and {op: 'counts', quanta, unready}: the quanta rendered, and those
// rendered silent because the module did not run yet (every 128 quanta). The
// worklet's scope has no timers, fetch or performance clock: everything here
// runs in process() or in the port's messages, and nothing is allocated per
// quantum but the rare messages back.
//
// The node's output is never exact silence: every sample carries kFloor, a
// constant far below hearing (-120 dB) and below a 16-bit card's least step.
// WebKitGTK passes exact silence to its sound server as gaps, and at the
// first sound after them changes state, a stall that could cost the card
// 30 to 250 ms of the program's first sound (one start in four in a test on
// this machine, one in eight with the floor): with the floor that change
// happens as the output starts, before the program runs. The capture and
// the `sounding` peak are the mixer's own samples.

const kLoad = 1; // MixerChange::Kind::kLoad, kAddVoice is 0
const kAddVoice = 0;
const kSoundingPeak = 1e-4;
const kFloor = 1e-6;
const kCaptureFrames = 48000; // one message of captured sound a second or so
const kCountsEvery = 128; // quanta between two messages of the counts, about 0.35 s

class RingcallMixerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.mixer = null; // the module's exports, once it runs
    this.early = []; // what came before it ran, applied in order then
    this.output = null; // a view of the module's output, made again if its memory grows
    this.sequences = []; // per voice: the sequence of its last change
    this.silent = true;
    this.quanta = 0;
    this.unready = 0; // quanta rendered silent because the module was not running yet
    this.capture = null;
    this.captured = 0;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(message) {
    if (message.op === 'module') {
      this.start(message.bytes);
    } else if (!this.mixer) {
      this.early.push(message);
    } else {
      this.apply(message);
    }
  }

  async start(bytes) {
    const imports = {
      env: { emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: {
        proc_exit(code) {
          throw new Error('the mixer ended with status ' + code);
        },
      },
    };
    const { instance } = await WebAssembly.instantiate(bytes, imports);
    const mixer = instance.exports;
    mixer._initialize();
    mixer.ringcall_mixer_open(sampleRate, 128);
    this.mixer = mixer;
    for (const message of this.early) this.apply(message);
    this.early = null;
    this.port.postMessage({ op: 'ready', rate: sampleRate });
  }

  floats(pointer, length) {
    return new Float32Array(this.mixer.memory.buffer, pointer, length);
  }

  apply(message) {
    if (message.op === 'batch') {
      for (const item of message.items) {
        if (Array.isArray(item)) this.change(item);
        else this.sound(item);
      }
    } else if (message.op === 'capture') {
      if (this.capture) this.send();
      this.capture = message.on ? new Float32Array(2 * kCaptureFrames) : null;
    }
  }

  sound(s) {
    const mixer = this.mixer;
    const doubledFrames = s.doubled ? s.doubled.length / s.channels : 0;
    const at = mixer.ringcall_mixer_sound(s.id, s.channels, s.rate, s.frames, doubledFrames);
    this.floats(at, s.samples.length).set(s.samples);
    if (s.doubled) this.floats(mixer.ringcall_mixer_doubled(s.id), s.doubled.length).set(s.doubled);
  }

  change([kind, voice, value, sound, backgroundLevel, allLevel, sequence]) {
    this.mixer.ringcall_mixer_change(kind, voice, value, kind === kLoad ? sound : -1, backgroundLevel, allLevel);
    if (kind === kAddVoice) this.sequences.push(0);
    else if (voice >= 0) this.sequences[voice] = sequence;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    ++this.quanta;
    if (this.quanta % kCountsEvery === 0) {
      this.port.postMessage({ op: 'counts', quanta: this.quanta, unready: this.unready });
    }
    if (!this.mixer) {
      ++this.unready;
      left.fill(kFloor);
      if (right) right.fill(kFloor);
      return true;
    }
    const frames = left.length;
    const mixer = this.mixer;
    const ended = mixer.ringcall_mixer_render(frames);
    if (!this.output || this.output.buffer !== mixer.memory.buffer || this.output.length < 2 * frames) {
      this.output = this.floats(mixer.ringcall_mixer_output(), 2 * frames);
    }
    const mixed = this.output;
    let peak = 0;
    for (let i = 0; i < frames; ++i) {
      const l = mixed[2 * i];
      const r = mixed[2 * i + 1];
      left[i] = l + kFloor;
      if (right) right[i] = r + kFloor;
      peak = Math.max(peak, Math.abs(l), Math.abs(r));
    }
    if (ended > 0) {
      const voices = new Int32Array(mixer.memory.buffer, mixer.ringcall_mixer_ended(), ended);
      const ends = [];
      for (const voice of voices) ends.push(voice, this.sequences[voice]);
      this.port.postMessage({ op: 'ended', ends });
    }
    const sounding = peak >= kSoundingPeak;
    if (sounding && this.silent) this.port.postMessage({ op: 'sounding', frame: currentFrame });
    if (!sounding && !this.silent) this.port.postMessage({ op: 'silent', frame: currentFrame });
    this.silent = !sounding;
    if (this.capture) this.keep(mixed, frames);
    return true;
  }

  keep(mixed, frames) {
    this.capture.set(mixed.subarray(0, 2 * frames), this.captured);
    this.captured += 2 * frames;
    if (this.captured + 2 * frames > this.capture.length) this.send();
  }

  // Posts what was captured so far.
  send() {
    const samples = this.capture.slice(0, this.captured);
    this.port.postMessage({ op: 'captured', samples }, [samples.buffer]);
    this.captured = 0;
  }
}

registerProcessor('ringcall-mixer', RingcallMixerProcessor);
