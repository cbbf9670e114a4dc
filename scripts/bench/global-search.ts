// Search across all chats over ten open chats totalling 1,000,000 messages, against the 30 ms target: the time from
// the settling of a typed query to the laid-out results.
//
//   (cd ui && npm run build && npx vite-node ../scripts/bench/global-search.ts) [-- --runs N] [-- --parts]
//
// By default the built app runs in headless Chromium: ten archives are picked, then scripts/bench/global-search-probe.js
// types each query into the sidebar's field and times it (the desktop host runs the same probe:
// scripts/bench/global-search-host.py). --parts instead splits the cost on a measurement page (ui/bench/search):
// the search of every chat's index, then the render and layout of the listed rows; there each query's hit count is
// checked against a plain scan of the same texts before it is timed.
// Compare before/after a change by running it on both commits: the chats are generated identically.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser } from 'playwright-core';
import { build } from 'vite';
import { largeChatText, writeChatArchive } from '../fixtures/large.mjs';
import { appReady, launchBrowser, serveDist } from '../../ui/e2e/support/browser';

const CHATS = 10;
const TOTAL = 1_000_000;
const TARGET_MS = 30;
const runsAt = process.argv.indexOf('--runs');
const RUNS = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 9;
/** [what, typed query]: from a hit in nearly every message to none at all. */
const QUERIES: [string, string][] = [
  ['one letter', 'a'],
  ['three letters', 'che'],
  ['accented word', 'mañana'],
  ['name', 'juan'],
  ['link part', 'nota?id=99'],
  ['no match', 'zapallito'],
];
const BENCH_DIR = process.env.CHARLARIO_BENCH_DIR ?? fileURLToPath(new URL('../../build/bench/', import.meta.url));
const PROBE = readFileSync(fileURLToPath(new URL('./global-search-probe.js', import.meta.url)), 'utf8');

const cell = (c: string, i: number) => c.padStart(i === 0 ? 30 : 12);
const line = (cells: string[]) => console.log(cells.map(cell).join(''));

/**
 * The text of each of the ten chats: the large chat of the other benchmarks with its links written as query
 * strings and one of its people named Juan, so that "juan" and "nota?id=99" find messages as the other queries do.
 */
const chatText = () =>
  largeChatText(TOTAL / CHATS)
    .replaceAll('/nota/', '/nota?id=')
    .replaceAll(' - Caro: ', ' - Juan Caro: ');

/** The ten archives of 100,000 messages each (written once under build/bench). */
function archives(): string[] {
  let text: string | undefined;
  return Array.from({ length: CHATS }, (_, i) => {
    const path = join(BENCH_DIR, 'search-across-chats', `Grupo ${i + 1}.zip`);
    if (!existsSync(path)) writeChatArchive(path, (text ??= chatText()));
    return path;
  });
}

async function inApp(browser: Browser) {
  const paths = archives();
  const server = await serveDist();
  const page = await browser.newPage({ viewport: { width: 1280, height: 840 } });
  await page.goto(`${server.url}/`);
  await appReady(page);
  await page.setInputFiles('input[type=file]', paths);
  await page.waitForFunction(
    (n) => document.querySelectorAll('.chat-item').length === n && !document.querySelector('.sidebar-job'),
    CHATS,
    {
      timeout: 300_000,
    },
  );
  const figures = (await page.evaluate(`(${PROBE})(${JSON.stringify(QUERIES.map(([, q]) => q))}, ${RUNS})`)) as {
    query: string;
    ms: number;
    min: number;
    hits: string;
    rows: number;
  }[];
  console.log(
    `the app in Chromium: ${CHATS} chats, ${TOTAL.toLocaleString('en')} messages; median of ${RUNS} runs, target ${TARGET_MS} ms`,
  );
  line(['query', 'hits', 'rows', 'min ms', 'median ms', 'median/target']);
  for (const f of figures)
    line([`"${f.query}"`, f.hits, String(f.rows), f.min.toFixed(1), f.ms.toFixed(1), (f.ms / TARGET_MS).toFixed(2)]);
  await server.close();
}

async function inParts(browser: Browser) {
  const jsNormalize = (s: string) =>
    s
      .toLowerCase()
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '');
  const dir = mkdtempSync(join(tmpdir(), 'charlario-global-search-'));
  try {
    await build({
      root: fileURLToPath(new URL('../../ui/bench/search/', import.meta.url)),
      configFile: false,
      logLevel: 'warn',
      publicDir: false,
      esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
      build: {
        outDir: dir,
        emptyOutDir: false,
        target: 'es2022',
        sourcemap: false,
        modulePreload: { polyfill: false },
      },
    });
    // One text, written ten times: each chat gets its own parse, index and message objects in the page.
    const text = chatText();
    for (let i = 0; i < CHATS; i++) writeFileSync(join(dir, `chat-${i}.txt`), text);
    // Message texts with their sender, as the plain reference reads them (one message per header line).
    const keys = text
      .split(/\n(?=\d{1,2}\/\d{1,2}\/\d{2}, \d{2}:\d{2} - )/)
      .map((message) => jsNormalize(message.replace(/^[^-]+ - /, '')));

    const server = await serveDist(dir);
    const page = await browser.newPage({ viewport: { width: 1280, height: 840 } });
    await page.goto(`${server.url}/index.html`);
    await page.waitForSelector('body[data-ready="true"]');
    const messages = await page.evaluate((n) => window.bench.load(n), CHATS);
    if (messages !== TOTAL) throw new Error(`expected ${TOTAL} messages, the page parsed ${messages}`);

    console.log(
      `measurement page in Chromium: ${CHATS} chats, ${messages.toLocaleString('en')} messages; median of ${RUNS} runs, target ${TARGET_MS} ms`,
    );
    line(['query', 'hits', 'rows', 'search ms', 'render ms', 'total ms', 'total/target']);
    for (const [, typed] of QUERIES) {
      const q = jsNormalize(typed.trim());
      const want = CHATS * keys.filter((key) => key.includes(q)).length;
      const runs = [];
      for (let r = 0; r < RUNS; r++) runs.push(await page.evaluate((t) => window.bench.query(t), typed));
      if (runs[0].totalHits !== want)
        throw new Error(`"${typed}": ${runs[0].totalHits} hits, the plain scan finds ${want}`);
      const median = (f: (x: (typeof runs)[number]) => number) =>
        runs.map(f).sort((a, b) => a - b)[Math.floor(RUNS / 2)];
      const total = median((x) => x.ms);
      line([
        `"${typed}"`,
        String(runs[0].totalHits),
        String(runs[0].rows),
        median((x) => x.searchMs).toFixed(1),
        median((x) => x.renderMs).toFixed(1),
        total.toFixed(1),
        (total / TARGET_MS).toFixed(2),
      ]);
    }
    await server.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const browser = await launchBrowser();
try {
  await (process.argv.includes('--parts') ? inParts(browser) : inApp(browser));
} finally {
  await browser.close();
}
