// Runs the browser's audio-thread mixer in node, without a browser: the web
// release's ringcall-mixer-processor.js in a scope like an AudioWorklet's,
// with its ringcall-mixer.wasm, fed the messages a program's page would post
// quantum by quantum, and renders each quantum as the browser would ask.
//
//   node mixer_proxy.mjs RELEASE_DIR MESSAGES.json SAMPLES.f32 OUT.f32 ENDS.json
//
// MESSAGES.json: {rate, quanta, batches: [{quantum, items}]}: each batch is
// posted before its quantum is rendered; an item is a change (an array) or a
// sound ({op: 'sound', id, channels, rate, frames, samples: [offset, count],
// doubled: [offset, count]}, the floats in SAMPLES.f32). OUT.f32 receives the
// rendered quanta, interleaved stereo; ENDS.json the voices each quantum
// reported ended, by quantum.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const [release, messagesPath, samplesPath, outPath, endsPath] = process.argv.slice(2);
const messages = JSON.parse(fs.readFileSync(messagesPath, 'utf8'));
const raw = fs.readFileSync(samplesPath);
const floats = new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4);
const kQuantum = 128;

// What the processor posts back, as the page would receive it.
const received = [];
class Port {
  constructor() {
    this.onmessage = null;
  }
  postMessage(data) {
    received.push(data);
  }
  deliver(data) {
    this.onmessage({ data });
  }
}

let Processor = null;
const scope = {
  AudioWorkletProcessor: class {
    constructor() {
      this.port = new Port();
    }
  },
  registerProcessor(name, processor) {
    Processor = processor;
  },
  sampleRate: messages.rate,
  currentFrame: 0,
  WebAssembly,
  console,
};
vm.createContext(scope);
vm.runInContext(fs.readFileSync(path.join(release, 'ringcall-mixer-processor.js'), 'utf8'), scope);
if (!Processor) throw new Error('the processor script registered no processor');
const processor = new Processor();

const bytes = fs.readFileSync(path.join(release, 'ringcall-mixer.wasm'));
processor.port.deliver({ op: 'module', bytes: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) });
for (let i = 0; i < 1000 && !received.some((m) => m.op === 'ready'); ++i) await new Promise((r) => setTimeout(r, 5));
if (!received.some((m) => m.op === 'ready')) throw new Error('the mixer module never said it was ready');

const slice = ([offset, count]) => floats.slice(offset, offset + count);
const out = new Float32Array(2 * kQuantum * messages.quanta);
const ends = [];
let next = 0;
for (let q = 0; q < messages.quanta; ++q) {
  while (next < messages.batches.length && messages.batches[next].quantum === q) {
    const items = messages.batches[next++].items.map((item) =>
      Array.isArray(item) ? item : { ...item, samples: slice(item.samples), doubled: item.doubled ? slice(item.doubled) : null });
    processor.port.deliver({ op: 'batch', items });
  }
  scope.currentFrame = q * kQuantum;
  const left = new Float32Array(kQuantum);
  const right = new Float32Array(kQuantum);
  received.length = 0;
  processor.process([], [[left, right]], {});
  for (let i = 0; i < kQuantum; ++i) {
    out[2 * (q * kQuantum + i)] = left[i];
    out[2 * (q * kQuantum + i) + 1] = right[i];
  }
  const ended = [];
  for (const m of received) {
    if (m.op === 'ended') for (let i = 0; i < m.ends.length; i += 2) ended.push(m.ends[i]);
  }
  ends.push(ended);
}
fs.writeFileSync(outPath, Buffer.from(out.buffer));
fs.writeFileSync(endsPath, JSON.stringify(ends));
