// The node side of `make bench-host`: the large archive it imports, the baseline (the reference reading of
// the same chat text with regular expressions, in node) and the same import in headless Chromium.
//
//   cd ui && npx vite-node ../scripts/bench/node_bench.ts -- archive|baseline|chromium [--runs N]
//
// Each mode prints one JSON object on standard output. The archive is build/bench/chat-1m.zip: the chat text
// of scripts/bench/chat-text.mjs (1,000,000 messages) as its _chat.txt, regenerated identically when missing.
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { benchChatText } from './chat-text.mjs';
import { buildZip } from '../fixtures/zip.mjs';
import * as oracle from '../../ui/engine/testing/chatParserOracle';
import { launchBrowser, serveDist } from '../../ui/e2e/support/browser';

const BENCH_DIR = fileURLToPath(new URL('../../build/bench/', import.meta.url));
const TEXT = `${BENCH_DIR}chat-1m.txt`;
const ARCHIVE = `${BENCH_DIR}chat-1m.zip`;
const args = process.argv.slice(2).filter((a) => a !== '--');
const mode = args[0];
const runsAt = args.indexOf('--runs');
const runs = runsAt > 0 ? Number(args[runsAt + 1]) : 3;

function ensureArchive(): { archive: string; textBytes: number } {
  mkdirSync(BENCH_DIR, { recursive: true });
  if (!existsSync(TEXT)) writeFileSync(TEXT, benchChatText(1_000_000));
  if (!existsSync(ARCHIVE) || statSync(ARCHIVE).mtimeMs < statSync(TEXT).mtimeMs) {
    writeFileSync(ARCHIVE, buildZip([{ name: '_chat.txt', data: readFileSync(TEXT) }]));
  }
  return { archive: ARCHIVE, textBytes: statSync(TEXT).size };
}

// The same in-page watch as the host run: the picker's change event to the first frame with the chat row.
const WATCH_IMPORT = () => {
  const bench = ((window as unknown as { __bench: Record<string, unknown> }).__bench = {
    start: 0,
    done: 0,
    row: '',
    error: '',
  });
  document.addEventListener('change', () => (bench.start = performance.now()), true);
  new MutationObserver(() => {
    // The imported chat's row: not a row of the warm-up's hidden layer, nor anything before the pick.
    const row = [...document.querySelectorAll('.chat-item-sub')].find((r) => !r.closest('.warm-up-layer'));
    const error = document.querySelector('.drop-error, .sidebar-error');
    if (error) bench.error = error.textContent ?? '';
    if (!row || !bench.start || bench.row) return;
    bench.row = row.textContent ?? '';
    requestAnimationFrame(() => (bench.done = performance.now()));
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
};

async function chromium(archive: string): Promise<{ ms: number[]; row: string }> {
  const server = await serveDist();
  const browser = await launchBrowser();
  const ms: number[] = [];
  let row = '';
  try {
    for (let run = 0; run < runs; run++) {
      const page = await browser.newPage();
      await page.goto(`${server.url}/index.html`);
      await page.waitForSelector('.dropzone input[type=file]', { state: 'attached' });
      await page.evaluate(WATCH_IMPORT);
      // Settled as in the host run: engine compiled, first frames drawn, its warm-up done.
      await page.waitForFunction(() => performance.getEntriesByName('charlario:warmed-up').length > 0, undefined, {
        timeout: 30_000,
      });
      await page.waitForTimeout(500);
      await page.setInputFiles('.dropzone input[type=file]', archive);
      await page.waitForFunction(
        () => {
          const b = (window as unknown as { __bench: { done: number; error: string } }).__bench;
          return b.done > 0 || b.error !== '';
        },
        undefined,
        { timeout: 300_000, polling: 50 },
      );
      const result = await page.evaluate(
        () => (window as unknown as { __bench: { start: number; done: number; row: string; error: string } }).__bench,
      );
      if (result.error) throw new Error(`import failed: ${result.error}`);
      ms.push(result.done - result.start);
      row = result.row;
      await page.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return { ms, row };
}

const { archive, textBytes } = ensureArchive();
if (mode === 'archive') {
  console.log(JSON.stringify({ archive, textBytes }));
} else if (mode === 'baseline') {
  const text = readFileSync(TEXT, 'utf8');
  let best = Infinity;
  let messages = 0;
  for (let run = 0; run < Math.max(1, Math.min(runs, 2)); run++) {
    const started = performance.now();
    messages = oracle.parseChatText(text).messages.length;
    best = Math.min(best, performance.now() - started);
  }
  console.log(JSON.stringify({ oracleMs: best, messages }));
} else if (mode === 'chromium') {
  console.log(JSON.stringify(await chromium(archive)));
} else {
  throw new Error('mode: archive, baseline or chromium');
}
