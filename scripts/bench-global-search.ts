// Search across all chats over ten open chats totalling 1,000,000 messages, in headless Chromium: the time from a
// settled query to laid-out results (search of every chat's index, render of the listed rows, layout), against the
// 30 ms target. Each query's hit count is checked against a plain scan of the same texts before it is timed.
//
//   (cd ui && npx vite-node ../scripts/bench-global-search.ts) [-- --runs N]        after `make build` (engine)
//
// Compare before/after a change by running it on both commits: the chats are generated identically.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { largeChatText } from './fixtures/large.mjs';
import { launchBrowser, serveDist } from '../ui/e2e/support/browser';

const CHATS = 10;
const TOTAL = 1_000_000;
const TARGET_MS = 30;
const runsAt = process.argv.indexOf('--runs');
const RUNS = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 15;
/** [what, typed query]: from a hit in nearly every message to none at all. */
const QUERIES: [string, string][] = [
  ['one letter', 'a'],
  ['frequent word', 'asado'],
  ['sender', 'lucía'],
  ['link', 'ejemplo.com.ar/nota/99'],
  ['no match', 'zapallito'],
];

const jsNormalize = (s: string) => s.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');

const dir = mkdtempSync(join(tmpdir(), 'charlario-global-search-'));
const browser = await launchBrowser();
try {
  await build({
    root: fileURLToPath(new URL('../ui/search/bench/', import.meta.url)),
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
    build: { outDir: dir, emptyOutDir: false, target: 'es2022', sourcemap: false, modulePreload: { polyfill: false } },
  });
  // One text, written ten times: each chat gets its own parse, index and message objects in the page.
  const text = largeChatText(TOTAL / CHATS);
  for (let i = 0; i < CHATS; i++) writeFileSync(join(dir, `chat-${i}.txt`), text);
  // Message texts with their sender, as the plain reference reads them (one message per header line).
  const keys = text
    .split(/\n(?=\d{1,2}\/\d{1,2}\/\d{2}, \d{2}:\d{2} - )/)
    .map((line) => jsNormalize(line.replace(/^[^-]+ - /, '')));

  const server = await serveDist(dir);
  const page = await browser.newPage({ viewport: { width: 1280, height: 840 } });
  await page.goto(`${server.url}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');
  const messages = await page.evaluate((n) => window.bench.load(n), CHATS);
  if (messages !== TOTAL) throw new Error(`expected ${TOTAL} messages, the page parsed ${messages}`);

  console.log(`${CHATS} chats, ${messages.toLocaleString('en')} messages, Chromium; median of ${RUNS} runs, target ${TARGET_MS} ms`);
  console.log(['query', 'hits', 'rows', 'search ms', 'render ms', 'total ms', 'total/target'].map((c, i) => c.padStart(i === 0 ? 24 : 12)).join(''));
  for (const [what, typed] of QUERIES) {
    const q = jsNormalize(typed.trim());
    const want = CHATS * keys.filter((key) => key.includes(q)).length;
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await page.evaluate((t) => window.bench.query(t), typed));
    if (runs[0].totalHits !== want) throw new Error(`"${typed}": ${runs[0].totalHits} hits, the plain scan finds ${want}`);
    const median = (f: (x: (typeof runs)[number]) => number) => runs.map(f).sort((a, b) => a - b)[Math.floor(RUNS / 2)];
    const total = median((x) => x.ms);
    console.log(
      [`${what} "${typed}"`, String(runs[0].totalHits), String(runs[0].rows), median((x) => x.searchMs).toFixed(1), median((x) => x.renderMs).toFixed(1), total.toFixed(1), (total / TARGET_MS).toFixed(2)]
        .map((c, i) => c.padStart(i === 0 ? 24 : 12))
        .join(''),
    );
  }
  await server.close();
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
