// The engine's inflater (WebAssembly) against the platform's DecompressionStream('deflate-raw') on the same
// generated chat texts, deflated by node's zlib at level 6.
//
//   node scripts/bench/chat-text.mjs && cd ui && npx vite-node bench/inflateRaw.bench.ts
//
// Both outputs are checked against the original text before anything is timed. The engine's figure includes
// copying the compressed bytes in; the platform's includes gathering its chunks into one block, as the
// archive reader needs the whole text.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { deflateRawSync } from 'node:zlib';

import { initEngine } from '../engine';
import { inflateIntoEngine } from '../engine/inflateRaw';

const dir = resolve(process.env.CHARLARIO_BENCH_DIR ?? join(__dirname, '../../build/bench'));

async function bestOf(runs: number, f: () => unknown): Promise<number> {
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    await f();
    min = Math.min(min, performance.now() - t);
  }
  return min;
}

async function platformInflate(compressed: Uint8Array, expected: number): Promise<Uint8Array> {
  const stream = new Blob([compressed as Uint8Array<ArrayBuffer>])
    .stream()
    .pipeThrough(new DecompressionStream('deflate-raw'));
  const out = new Uint8Array(expected);
  let length = 0;
  for await (const chunk of stream as unknown as AsyncIterable<Uint8Array>) {
    out.set(chunk, length);
    length += chunk.length;
  }
  return out.subarray(0, length);
}

function engineInflate(compressed: Uint8Array, expected: number): Uint8Array {
  const bytes = inflateIntoEngine(compressed, expected);
  const copy = bytes.view().slice(0, 16);
  bytes.release();
  return copy;
}

await initEngine();
for (const size of ['10k', '1m']) {
  const text = readFileSync(join(dir, `chat-${size}.txt`));
  const compressed = new Uint8Array(deflateRawSync(text, { level: 6 }));
  const mb = text.length / 1e6;

  const fromEngine = inflateIntoEngine(compressed, text.length);
  const same = Buffer.from(fromEngine.view()).equals(text);
  fromEngine.release();
  if (!same) throw new Error(`the engine's output differs on chat-${size}`);
  if (!Buffer.from(await platformInflate(compressed, text.length)).equals(text)) {
    throw new Error(`DecompressionStream's output differs on chat-${size}`);
  }

  const runs = size === '1m' ? 5 : 20;
  const engineMs = await bestOf(runs, () => engineInflate(compressed, text.length));
  const platformMs = await bestOf(runs, () => platformInflate(compressed, text.length));
  console.log(`chat-${size}.txt: ${mb.toFixed(1)} MB from ${(compressed.length / 1e6).toFixed(1)} MB deflated`);
  console.log(
    `  WebAssembly inflater          ${(mb / (engineMs / 1000)).toFixed(0).padStart(6)} MB/s  (${engineMs.toFixed(1)} ms)`,
  );
  console.log(
    `  DecompressionStream           ${(mb / (platformMs / 1000)).toFixed(0).padStart(6)} MB/s  (${platformMs.toFixed(1)} ms)`,
  );
  console.log(`  WebAssembly / DecompressionStream speed: ${(platformMs / engineMs).toFixed(2)}x`);
}
