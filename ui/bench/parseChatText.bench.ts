// Parser throughput in the page's engine: the WebAssembly build including delivery as message objects,
// against the reference reading with the platform's regular expressions, on the same generated chats.
//
//   node scripts/bench/chat-text.mjs && cd ui && npx vite-node bench/parseChatText.bench.ts [NATIVE_MBPS]
//
// NATIVE_MBPS (from the native benchmark of the same text) adds the native figures, ratios and target. Each
// text is parsed by both first and the results compared, so a fast but wrong engine cannot pass unnoticed.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { initEngine, parseChatText } from '../engine';
import * as oracle from '../engine/testing/chatParserOracle';

const dir = resolve(process.env.CHARLARIO_BENCH_DIR ?? join(__dirname, '../../build/bench'));
const nativeMBps = Number(process.argv[2] ?? NaN);

function best(runs: number, f: () => void): number {
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    f();
    min = Math.min(min, performance.now() - t);
  }
  return min;
}

function sameChat(a: ReturnType<typeof parseChatText>, b: ReturnType<typeof parseChatText>): boolean {
  if (a.messages.length !== b.messages.length || a.detectedDateOrder !== b.detectedDateOrder) return false;
  return a.messages.every((m, i) => {
    const o = b.messages[i];
    return (
      m.text === o.text && m.sender === o.sender && m.type === o.type && m.timestamp.getTime() === o.timestamp.getTime()
    );
  });
}

await initEngine();
const row = (name: string, mb: number, ms: number, n: number) =>
  console.log(
    `  ${name.padEnd(24)} ${(mb / (ms / 1000)).toFixed(1).padStart(8)} MB/s ${(((n / ms) * 1000) / 1e6).toFixed(2).padStart(7)} M messages/s  (${ms.toFixed(0)} ms)`,
  );

for (const size of ['100k', '1m']) {
  const text = readFileSync(join(dir, `chat-${size}.txt`), 'utf8');
  const mb = Buffer.byteLength(text) / 1e6;
  const wasmChat = parseChatText(text);
  const oracleChat = oracle.parseChatText(text);
  if (!sameChat(wasmChat, oracleChat)) throw new Error(`engine and reference disagree on chat-${size}`);
  const n = wasmChat.messages.length;
  const runs = size === '1m' ? 3 : 5;
  const wasmMs = best(runs, () => parseChatText(text));
  // As an archive's text arrives: its UTF-8 bytes, checked by the engine rather than encoded from a string.
  const bytes = new TextEncoder().encode(text);
  const bytesMs = best(runs, () => parseChatText(bytes));
  const oracleMs = best(runs, () => oracle.parseChatText(text));
  console.log(`chat-${size}.txt: ${mb.toFixed(1)} MB, ${n} messages`);
  if (!Number.isNaN(nativeMBps) && size === '1m') {
    row('native engine', mb, (mb / nativeMBps) * 1000, n);
    console.log(
      `  native parse: ${nativeMBps.toFixed(0)} MB/s (target >= 500, ${nativeMBps >= 500 ? 'met' : 'NOT met'})`,
    );
  }
  row('WebAssembly + delivery', mb, wasmMs, n);
  row('WebAssembly from bytes', mb, bytesMs, n);
  row('reference (RegExp)', mb, oracleMs, n);
  console.log(`  WebAssembly / reference speed: ${(oracleMs / wasmMs).toFixed(2)}x (target >= 5x)`);
  if (!Number.isNaN(nativeMBps) && size === '1m') {
    console.log(`  native / WebAssembly speed: ${(nativeMBps / (mb / (wasmMs / 1000))).toFixed(2)}x`);
  }
}
