// Search over a whole chat in the page: the engine's index (WebAssembly) against the plain JS baseline
// (keys normalised with toLowerCase/normalize, then `includes` on each), from 10k to 1M messages.
// Checks that both answer the same before timing. Run: (cd ui && npx vite-node ../scripts/bench-search.ts)
// after `make build` (it loads ui/engine/generated).
import { existsSync, readFileSync } from 'node:fs';

import { initEngine } from '../ui/engine/module';
import { parseChatText, parseChatTextWithIndex } from '../ui/engine/parseChatText';
import { ChatSearchIndex } from '../ui/engine/searchText';
import { seededRandom } from '../ui/engine/testing/seededRandom';
import type { SearchableMessage } from '../ui/engine/searchText';

const WORDS = ['hola', 'che', '¿cómo', 'andás?', 'mañana', 'nos', 'vemos', 'en', 'la', 'esquina', 'de', 'siempre',
  'canción', 'AÑO', 'qué', 'bueno', 'dale', 'jajaja', '😀', 'Pérez', 'llegué', 'tarde', 'perdón', 'después', 'te',
  'aviso', 'buenísimo', 'el', 'partido', 'está', 'lindo', 'día'];
const SENDERS = ['Juan Pérez', 'Ana María', 'Beto', 'Mamá', 'Lucía Gómez'];
const QUERIES: [string, string][] = [['frequent', 'cancion'], ['rare', 'zapallito'], ['sender', 'perez']];

function makeChat(count: number): SearchableMessage[] {
  const random = seededRandom(42);
  const messages: SearchableMessage[] = [];
  for (let i = 0; i < count; i++) {
    const n = 2 + Math.floor(random() * 10);
    const words: string[] = [];
    for (let w = 0; w < n; w++) words.push(WORDS[Math.floor(random() * WORDS.length)]);
    if (i % 9973 === 0) words.push('zapallito');
    const sender = SENDERS[Math.floor(random() * SENDERS.length)];
    messages.push(i % 50 === 0 ? { text: words.join(' '), sender, attachmentFileName: `IMG-20240101-WA${i}.jpg` } : { text: words.join(' '), sender });
  }
  return messages;
}

const jsNormalize = (s: string) => s.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');

function time<T>(fn: () => T): [T, number] {
  const t0 = performance.now();
  const r = fn();
  return [r, performance.now() - t0];
}

function median(fn: () => unknown, runs: number): number {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) times.push(time(fn)[1]);
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function row(cells: (string | number)[]): string {
  return cells.map((c, i) => (typeof c === 'number' ? (Number.isInteger(c) ? String(c) : c.toFixed(1)) : c).padStart(i === 0 ? 10 : 12)).join(' ');
}

await initEngine();
console.log(row(['messages', 'what', 'engine ms', 'JS ms', 'JS/engine']));
for (const count of (process.env.BENCH_SIZES ?? "10000,100000,1000000").split(",").map(Number)) {
  const messages = makeChat(count);
  const [index, engineBuild] = time(() => ChatSearchIndex.build(messages));
  const [keys, jsBuild] = time(() =>
    messages.map((m) => `${jsNormalize(m.text)}\n${jsNormalize(m.sender)}\n${jsNormalize(m.attachmentFileName ?? '')}`),
  );
  console.log(row([count, 'build keys', engineBuild, jsBuild, jsBuild / engineBuild]));
  for (const [name, q] of QUERIES) {
    const jsFind = () => {
      const hits: number[] = [];
      for (let i = 0; i < keys.length; i++) if (keys[i].includes(q)) hits.push(i);
      return hits;
    };
    const want = jsFind();
    const got = Array.from(index.find(q));
    if (got.length !== want.length || got.some((v, i) => v !== want[i])) {
      throw new Error(`engine and JS disagree on "${q}" over ${count} messages`);
    }
    const engineMs = median(() => index.find(q), 9);
    const jsMs = median(jsFind, 9);
    console.log(row([count, `${name} (${want.length})`, engineMs, jsMs, jsMs / engineMs]));
  }
  index.dispose();
}

// Keys built inside the parse call, where the texts are already in the engine: the extra time over a
// plain parse of the generated 1M-message chat (node scripts/bench/chat-text.mjs writes it).
const chatFile = new URL('../build/bench/chat-1m.txt', import.meta.url);
if (existsSync(chatFile)) {
  const text = readFileSync(chatFile, 'utf8');
  parseChatText(text); // warm up the engine's memory and the JIT
  const plain = median(() => parseChatText(text), 3);
  let extra = Infinity;
  for (let i = 0; i < 3; i++) {
    const [{ index }, withIndex] = time(() => parseChatTextWithIndex(text));
    index.dispose();
    extra = Math.min(extra, withIndex - plain);
  }
  console.log(`chat-1m.txt: parse ${plain.toFixed(0)} ms; keys built in the same call add ${extra.toFixed(0)} ms (target <= 1000 ms)`);
}
