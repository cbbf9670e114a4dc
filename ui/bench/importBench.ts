// Import benchmark in headless Chromium, on the large generated archives (made on demand under build/bench).
//
//   cd ui && npx vite-node bench/importBench.ts [--runs N] [--only media|text]     (CHARLARIO_BENCH_DIR overrides build/bench)
//
// Prints, for the ~1 GB / 2,000-media archive, the import time against reading and inflating the same entries with
// DecompressionStream alone (ratio, target <= 1.3) and the renderer's peak memory against the media bytes
// (target <= 1.5); for the 1,000,000-message text-only archive, the time to a ready chat record (target <= 2 s).
// Compare before/after a change by running it on both commits: the archives are regenerated identically.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { writeMediaArchive, writeMillionArchive } from '../../scripts/fixtures/large.mjs';
import { launchBrowser, serveDist } from '../e2e/support/browser';
import { buildHarness } from '../e2e/harness/build';

// CHARLARIO_BENCH_DIR lets a developer keep the archives elsewhere (they take about 1 GB).
const BENCH_DIR = (
  process.env.CHARLARIO_BENCH_DIR ?? fileURLToPath(new URL('../../build/bench/', import.meta.url))
).replace(/\/?$/, '/');
const MILLION = `${BENCH_DIR}million.zip`;
const MEDIA = `${BENCH_DIR}media-1gb.zip`;
const runsIndex = process.argv.indexOf('--runs');
const RUNS = runsIndex > 0 ? Number(process.argv[runsIndex + 1]) : 3;
const onlyIndex = process.argv.indexOf('--only');
const ONLY = onlyIndex > 0 ? process.argv[onlyIndex + 1] : 'all';

function ensureArchives(): number {
  if (!existsSync(MILLION)) {
    console.log('generating the 1,000,000-message archive…');
    writeMillionArchive(MILLION);
  }
  const sizeFile = `${MEDIA}.media-bytes`;
  if (!existsSync(MEDIA) || !existsSync(sizeFile)) {
    console.log('generating the ~1 GB media archive…');
    const { mediaBytes } = writeMediaArchive(MEDIA);
    writeFileSync(sizeFile, String(mediaBytes));
  }
  return Number(readFileSync(sizeFile, 'utf8'));
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (bytes: number) => `${(bytes / 2 ** 20).toFixed(0)} MiB`;

/** Resident and peak resident memory of the browser's renderer processes, from /proc (kB → bytes). */
async function rendererPids(cdp: CDPSession): Promise<{ renderers: number[]; browser: number[] }> {
  const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as {
    processInfo: { type: string; id: number }[];
  };
  return {
    renderers: processInfo.filter((p) => p.type === 'renderer').map((p) => p.id),
    browser: processInfo.filter((p) => p.type === 'browser').map((p) => p.id),
  };
}

function memoryOf(pid: number): { rss: number; peak: number } {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0) * 1024;
  return { rss: field('VmRSS'), peak: field('VmHWM') };
}

/** Resets the kernel's peak-RSS mark, so VmHWM afterwards is the peak of what follows. */
function resetPeak(pid: number): boolean {
  try {
    writeFileSync(`/proc/${pid}/clear_refs`, '5');
    return true;
  } catch {
    return false;
  }
}

async function freshPage(browser: Browser, url: string, archive: string): Promise<Page> {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  await page.setInputFiles('#archivos', archive);
  await page.evaluate(() => window.harness.initEngine());
  return page;
}

const importWithLibrary = (page: Page) =>
  page.evaluate(async () => {
    const file = (document.getElementById('archivos') as HTMLInputElement).files![0];
    const library = new window.harness.ChatLibrary();
    const started = performance.now();
    library.addFiles([file]);
    while (library.job !== null) await new Promise((resolve) => setTimeout(resolve, 1));
    const ms = performance.now() - started;
    const chat = library.chats[0];
    const result = {
      ms,
      error: library.error,
      messages: chat?.parsed.messages.length ?? 0,
      media: chat?.mediaMap.size ?? 0,
    };
    library.dispose();
    return result;
  });

const readerOnly = (page: Page) =>
  page.evaluate(async () => {
    const file = (document.getElementById('archivos') as HTMLInputElement).files![0];
    const started = performance.now();
    const archive = await window.harness.readExportArchive(file);
    const ms = performance.now() - started;
    window.harness.releaseMediaMap(archive.mediaMap);
    return ms;
  });

const rawInflate = (page: Page) =>
  page.evaluate(async () => {
    const file = (document.getElementById('archivos') as HTMLInputElement).files![0];
    return window.harness.inflateEntriesOnly(file);
  });

async function main(): Promise<void> {
  const mediaBytes = ensureArchives();
  const harnessDir = await buildHarness();
  const server = await serveDist(harnessDir);
  const browser = await launchBrowser();
  const cdp = await browser.newBrowserCDPSession();
  const url = `${server.url}/index.html`;
  try {
    if (ONLY !== 'text') await benchMedia(browser, cdp, url, mediaBytes);
    if (ONLY !== 'media') await benchText(browser, url);
  } finally {
    await browser.close();
    await server.close();
    await rm(harnessDir, { recursive: true, force: true });
  }
}

async function benchMedia(browser: Browser, cdp: CDPSession, url: string, mediaBytes: number): Promise<void> {
  {
    // 1 GB / 2,000 media: wall time against the bare read+inflate, alternating so caches treat both alike.
    const page = await freshPage(browser, url, MEDIA);
    const raw: number[] = [];
    const imports: number[] = [];
    const readers: number[] = [];
    let inflated = 0;
    for (let run = 0; run < RUNS; run++) {
      const baseline = await rawInflate(page);
      raw.push(baseline.ms);
      inflated = baseline.bytes;
      const result = await importWithLibrary(page);
      if (result.error || result.media !== 2000) throw new Error(`import failed: ${JSON.stringify(result)}`);
      imports.push(result.ms);
      readers.push(await readerOnly(page));
    }
    await page.close();
    // Each import is paired with the baseline run just before it, so a burst of load elsewhere hits both.
    const pairs = imports.map((ms, i) => ms / raw[i]);
    const ratio = median(pairs);
    console.log(
      `media archive (${mib(mediaBytes)} of media in 2,000 entries, ${mib(inflated)} inflated incl. chat text)\n` +
        `  raw read+inflate (DecompressionStream alone): median ${median(raw).toFixed(0)} ms of ${raw.map((v) => v.toFixed(0)).join(', ')}\n` +
        `  import to a chat record:                     median ${median(imports).toFixed(0)} ms of ${imports.map((v) => v.toFixed(0)).join(', ')}\n` +
        `  archive reader alone:                        median ${median(readers).toFixed(0)} ms\n` +
        `  ratio import / raw: median ${ratio.toFixed(2)} of ${pairs.map((v) => v.toFixed(2)).join(', ')} (target <= 1.30)`,
    );

    // Peak memory: a fresh renderer, its peak mark reset just before the import.
    const memoryPage = await freshPage(browser, url, MEDIA);
    const { renderers, browser: browserPids } = await rendererPids(cdp);
    const resettable = [...renderers, ...browserPids].every(resetPeak);
    const before = new Map(renderers.map((pid) => [pid, memoryOf(pid).rss]));
    const result = await importWithLibrary(memoryPage);
    if (result.error) throw new Error(result.error);
    const renderer = Math.max(...renderers.map((pid) => memoryOf(pid).peak));
    const rendererGrowth = Math.max(...renderers.map((pid) => memoryOf(pid).peak - (before.get(pid) ?? 0)));
    const browserPeak = Math.max(...browserPids.map((pid) => memoryOf(pid).peak));
    console.log(
      `  renderer peak RSS ${mib(renderer)} (${(renderer / mediaBytes).toFixed(2)}× media bytes, target <= 1.5), ` +
        `growth during import ${mib(rendererGrowth)}; browser process peak ${mib(browserPeak)}` +
        (resettable ? '' : ' (peak marks could not be reset: figures include the page load)'),
    );
    await memoryPage.close();
  }
}

async function benchText(browser: Browser, url: string): Promise<void> {
  {
    // 1,000,000 messages, text only: addFiles to the record on screen (engine already initialised).
    const textPage = await freshPage(browser, url, MILLION);
    const times: number[] = [];
    let messages = 0;
    for (let run = 0; run < RUNS; run++) {
      const result = await importWithLibrary(textPage);
      if (result.error) throw new Error(result.error);
      messages = result.messages;
      times.push(result.ms);
    }
    const reader = await readerOnly(textPage);
    await textPage.close();
    console.log(
      `text-only archive (${messages.toLocaleString('en')} messages)\n` +
        `  import to a ready chat record: median ${median(times).toFixed(0)} ms of ${times.map((v) => v.toFixed(0)).join(', ')} ` +
        `(target <= 2000 ms); of which archive reader ~${reader.toFixed(0)} ms`,
    );
  }
}

await main();
