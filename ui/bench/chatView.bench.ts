// Chat view benchmark in headless Chromium on a chat of 1,000,000 messages (made on demand under build/bench).
//
//   cd ui && npx vite-node bench/chatView.bench.ts [--messages N] [--dist DIR]   (after `make build`; else ui/dist)
//
// Prints each figure against its target: record ready → last message painted (≤ 150 ms), the longest task in
// the 2 s after that paint (≤ 50 ms), rows rendered beyond the visible ones (≤ 20), the longest task while
// jumping to both ends and scrolling through 10,000 rows (≤ 50 ms), an in-chat search after its delay
// (≤ 30 ms), a filter change (≤ 50 ms), and the memory the timeline adds per message (≤ 50 bytes). The
// desktop host runs the same page probe:
// scripts/bench/chat-view-host.py.
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { writeMillionArchive } from '../../scripts/fixtures/large.mjs';
import { appReady, launchBrowser, serveDist } from '../e2e/support/browser';

const BENCH_DIR = fileURLToPath(new URL('../../build/bench/', import.meta.url));
const countIndex = process.argv.indexOf('--messages');
const COUNT = countIndex > 0 ? Number(process.argv[countIndex + 1]) : 1_000_000;
const ARCHIVE = `${BENCH_DIR}million-${COUNT}.zip`;
const distIndex = process.argv.indexOf('--dist');
const DIST = distIndex > 0 ? process.argv[distIndex + 1] : undefined;
const PROBE = readFileSync(fileURLToPath(new URL('../../scripts/bench/viewer-probe.js', import.meta.url)), 'utf8');

/** What scripts/bench/viewer-probe.js installs in the page. */
interface ViewerProbe {
  open(lastRow: number): Promise<{
    openMs: number;
    excess: number;
    maxLongTaskMs: number | null;
    maxFrameGapMs: number;
    worstFrameGaps: [number, number][];
    maxBeatGapMs: number;
  }>;
  jumps(): Promise<{ maxLongTaskMs: number; maxFrameMs: number; maxExcess: number }>;
  scroll(rows: number): Promise<{ maxLongTaskMs: number; maxFrameMs: number; maxExcess: number }>;
  search(query: string): Promise<{ searchMs: number; counter: string }>;
  filter(): Promise<{ filterMs: number; count: string }>;
  hideTimeline(hidden: boolean): Promise<void>;
}
type ProbeWindow = Window & { __viewerBench: ViewerProbe };

const line = (name: string, value: number, unit: string, target: number) =>
  console.log(
    `${name.padEnd(44)} ${value.toFixed(1).padStart(8)} ${unit.padEnd(3)} target ≤ ${target} (${(value / target).toFixed(2)}×)`,
  );

async function main() {
  if (!existsSync(ARCHIVE)) writeMillionArchive(ARCHIVE, COUNT);
  const server = await serveDist(DIST);
  // Precise memory figures and a collector to call, for the timeline's memory per message.
  const browser = await launchBrowser(['--enable-precise-memory-info', '--js-flags=--expose-gc']);
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 840 } });
    await page.goto(`${server.url}/index.html`);
    await appReady(page);
    await page.evaluate(PROBE);
    await page.locator('input[type=file]').first().setInputFiles(ARCHIVE);
    const open = await page.evaluate((n) => (window as unknown as ProbeWindow).__viewerBench.open(n), COUNT);
    console.log(`chat view on ${COUNT.toLocaleString('en')} messages in Chromium`);
    line('record ready → last message painted', open.openMs, 'ms', 150);
    line('rows rendered beyond the visible, at open', open.excess, '', 20);
    // Long task timing reports only tasks over 50 ms: 0 means there were none.
    if (open.maxLongTaskMs !== null) line('2 s after the paint: longest long task', open.maxLongTaskMs, 'ms', 50);
    line('2 s after the paint: longest frame gap', open.maxFrameGapMs, 'ms', 50);
    console.log(`${'   worst frame gaps [ms from paint, ms]'.padEnd(44)} ${JSON.stringify(open.worstFrameGaps)}`);
    const jumps = await page.evaluate(() => (window as unknown as ProbeWindow).__viewerBench.jumps());
    line('jump to start and to end: longest task', jumps.maxLongTaskMs, 'ms', 50);
    line('jump to start and to end: longest frame', jumps.maxFrameMs, 'ms', 50);
    line('jump to start and to end: rows beyond visible', jumps.maxExcess, '', 20);
    const scroll = await page.evaluate(() => (window as unknown as ProbeWindow).__viewerBench.scroll(10_000));
    line('scroll through 10,000 rows: longest task', scroll.maxLongTaskMs, 'ms', 50);
    line('scroll through 10,000 rows: longest frame', scroll.maxFrameMs, 'ms', 50);
    line('scroll through 10,000 rows: rows beyond visible', scroll.maxExcess, '', 20);
    for (const query of ['nota/5300', 'carbon', 'lucia']) {
      const search = await page.evaluate((q) => (window as unknown as ProbeWindow).__viewerBench.search(q), query);
      line(`search "${query}" after the delay (${search.counter ?? '—'})`, search.searchMs, 'ms', 30);
    }
    const filter = await page.evaluate(() => (window as unknown as ProbeWindow).__viewerBench.filter());
    line(`sender filter (${filter.count})`, filter.filterMs, 'ms', 50);

    const heap = async () => {
      await page.evaluate(() => (globalThis as unknown as { gc(): void }).gc());
      return page.evaluate(
        () => (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize,
      );
    };
    await page.evaluate(() => (window as unknown as ProbeWindow).__viewerBench.hideTimeline(true));
    const without = await heap();
    await page.evaluate(() => (window as unknown as ProbeWindow).__viewerBench.hideTimeline(false));
    await page.waitForTimeout(500);
    const withList = await heap();
    line('memory the timeline adds per message', (withList - without) / COUNT, 'B', 50);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
