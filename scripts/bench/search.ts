// Search over a whole chat in the page: the engine's index (WebAssembly) against the plain JS baseline
// (keys normalised with toLowerCase/normalize, then `includes` on each), from 10k to 1M messages.
// Checks that both answer the same before timing. Then a parsed chat's index as the page builds it (see below).
// Run: (cd ui && npx vite-node ../scripts/bench/search.ts) after `make build` (it loads ui/engine/generated).
import { existsSync, readFileSync } from 'node:fs';

import { initEngine } from '../../ui/engine/module';
import { EngineChat } from '../../ui/engine/engineChat';
import { ChatSearchIndex, setIndexSliceScheduler } from '../../ui/engine/searchText';
import { seededRandom } from '../../ui/engine/testing/seededRandom';
import type { SearchableMessage } from '../../ui/engine/searchText';

const WORDS = [
  'hola',
  'che',
  '¿cómo',
  'andás?',
  'mañana',
  'nos',
  'vemos',
  'en',
  'la',
  'esquina',
  'de',
  'siempre',
  'canción',
  'AÑO',
  'qué',
  'bueno',
  'dale',
  'jajaja',
  '😀',
  'Pérez',
  'llegué',
  'tarde',
  'perdón',
  'después',
  'te',
  'aviso',
  'buenísimo',
  'el',
  'partido',
  'está',
  'lindo',
  'día',
];
const SENDERS = ['Juan Pérez', 'Ana María', 'Beto', 'Mamá', 'Lucía Gómez'];
const QUERIES: [string, string][] = [
  ['frequent', 'cancion'],
  ['rare', 'zapallito'],
  ['sender', 'perez'],
];

function makeChat(count: number): SearchableMessage[] {
  const random = seededRandom(42);
  const messages: SearchableMessage[] = [];
  for (let i = 0; i < count; i++) {
    const n = 2 + Math.floor(random() * 10);
    const words: string[] = [];
    for (let w = 0; w < n; w++) words.push(WORDS[Math.floor(random() * WORDS.length)]);
    if (i % 9973 === 0) words.push('zapallito');
    const sender = SENDERS[Math.floor(random() * SENDERS.length)];
    messages.push(
      i % 50 === 0
        ? { text: words.join(' '), sender, attachmentFileName: `IMG-20240101-WA${i}.jpg` }
        : { text: words.join(' '), sender },
    );
  }
  return messages;
}

const jsNormalize = (s: string) =>
  s
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '');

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
  return cells
    .map((c, i) =>
      (typeof c === 'number' ? (Number.isInteger(c) ? String(c) : c.toFixed(1)) : c).padStart(i === 0 ? 10 : 12),
    )
    .join(' ');
}

await initEngine();
console.log(row(['messages', 'what', 'engine ms', 'JS ms', 'JS/engine']));
for (const count of (process.env.BENCH_SIZES ?? '10000,100000,1000000').split(',').map(Number)) {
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

// The index of a parsed chat as the page builds it after the chat is painted, in slices (node scripts/bench/chat-text.mjs
// writes the chats): its whole build, its longest slice (the page's longest wait on it, target 50 ms), its memory
// against the chat text (target 1.0), and the queries of the search across chats as its view asks them (the count
// and the first 20 hits) before the postings (a scan) and after, with the ratio.
for (const size of (process.env.BENCH_CHATS ?? '100k,1m').split(',')) {
  const chatFile = new URL(`../../build/bench/chat-${size}.txt`, import.meta.url);
  if (!existsSync(chatFile)) continue;
  const text = readFileSync(chatFile, 'utf8');
  const textBytes = Buffer.byteLength(text);
  const handle = EngineChat.parse(text);
  const { parsed: chat, searchIndex: index } = handle;
  const queries = ['a', 'che', 'manana', 'juan', 'nota?id=99', 'zapallito'];
  const scanned = queries.map((q) => median(() => index.hits(q, 20), 5));
  const slices: (() => void)[] = [];
  setIndexSliceScheduler((slice) => slices.push(slice));
  let built = 0;
  let longest = 0;
  index.prepare();
  while (slices.length > 0) {
    const [, ms] = time(() => slices.shift()?.());
    built += ms;
    longest = Math.max(longest, ms);
  }
  setIndexSliceScheduler((slice) => setTimeout(slice, 0));
  const bytes = index.memoryBytes;
  console.log(
    `chat-${size}.txt, ${chat.messages.length} messages: index built in ${built.toFixed(0)} ms, longest slice ` +
      `${longest.toFixed(1)} ms (target 50); ${(bytes / 1e6).toFixed(1)} MB, ${(bytes / textBytes).toFixed(2)}× the chat text (target 1.0)`,
  );
  console.log(row(['messages', 'query', 'scan ms', 'index ms', 'scan/index']));
  queries.forEach((q, k) => {
    const { count } = index.hits(q, 20);
    const want = chat.messages.filter((m) =>
      `${jsNormalize(m.text)}\n${jsNormalize(m.sender)}\n${jsNormalize(m.attachmentFileName ?? '')}`.includes(q),
    ).length;
    if (count !== want) throw new Error(`the index counts ${count} messages for "${q}", the plain scan ${want}`);
    const ms = median(() => index.hits(q, 20), 9);
    console.log(row([chat.messages.length, `"${q}" (${count})`, scanned[k], ms, scanned[k] / ms]));
  });
  handle.dispose();
}
