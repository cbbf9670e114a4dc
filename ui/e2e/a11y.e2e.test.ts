// Accessibility checks in Chromium against the built page: axe-core on the drop screen, a chat in both appearances
// and the search across chats, with no serious or critical violation.
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEMO_ZIP, openApp, pickZips, useBuiltPage } from './support/suite';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const { server, newPage } = useBuiltPage();
let page: Page;

async function open(colorScheme: 'light' | 'dark'): Promise<void> {
  page = await newPage({ viewport: { width: 1280, height: 840 }, colorScheme });
  await openApp(page, server.url);
}

async function openDemo(colorScheme: 'light' | 'dark'): Promise<void> {
  await open(colorScheme);
  await pickZips(page, [DEMO_ZIP]);
  await page.waitForSelector('.msg-row .sender');
}

/** The serious and critical violations axe-core finds in the page as it stands, one line per element. */
async function seriousViolations(): Promise<string[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(): Promise<{ violations: AxeViolation[] }> } }).axe;
    interface AxeViolation {
      id: string;
      impact: string | null;
      nodes: { target: unknown[]; failureSummary?: string }[];
    }
    const { violations } = await axe.run();
    return violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => `${v.id} ${JSON.stringify(n.target)}: ${n.failureSummary ?? ''}`));
  });
}

describe('accessibility (axe-core)', () => {
  it('finds nothing serious on the drop screen, in both appearances', async () => {
    for (const scheme of ['light', 'dark'] as const) {
      await open(scheme);
      // The credit fades in: measure it in its final colours.
      await page.waitForTimeout(1400);
      expect(await seriousViolations(), scheme).toEqual([]);
      await page.close();
    }
  });

  for (const scheme of ['light', 'dark'] as const) {
    it(`finds nothing serious in a chat in the ${scheme} appearance`, async () => {
      await openDemo(scheme);
      expect(await seriousViolations()).toEqual([]);
    });
  }

  it('finds nothing serious in the search across chats', async () => {
    await openDemo('light');
    await page.fill('.sidebar-search input', 'asado');
    await page.waitForSelector('.hit-row');
    expect(await seriousViolations()).toEqual([]);
  });

  it('has one main landmark and one level-one heading on each screen', async () => {
    await open('light');
    const landmarks = () =>
      page.evaluate(() => ({
        // What assistive technology sees: the warm-up's hidden layer (aria-hidden, inert) draws a chat view of its
        // own for a moment after the page starts.
        main: [...document.querySelectorAll('main, [role=main]')].filter((e) => !e.closest('[aria-hidden="true"]'))
          .length,
        h1: [...document.querySelectorAll('h1')].filter((e) => !e.closest('[aria-hidden="true"]')).length,
      }));
    expect(await landmarks()).toEqual({ main: 1, h1: 1 });
    // The drop zone says what it does, then what it shows.
    const zone = page.getByRole('button', {
      name: /^Cargar los zips de chats exportados Charlario Arrastrá los \.zip exportados/,
    });
    expect(await zone.getAttribute('class')).toBe('dropzone');
    await pickZips(page, [DEMO_ZIP]);
    await page.waitForSelector('.msg-row');
    expect(await landmarks()).toEqual({ main: 1, h1: 1 });
  });
});
