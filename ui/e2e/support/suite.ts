// Suite hooks for the browser tests: Chromium and the served build start once per suite, and every page a test
// opens is closed after that test, passed or failed.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContextOptions, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { appReady, launchBrowser, serveDist, type DistServer } from './browser';

export { appReady } from './browser';

/** A chat archive for the page's file input: its file name and bytes. */
export interface Zip {
  readonly name: string;
  readonly bytes: Uint8Array;
}

/** The sample export the tests open most (samples/demo-export.zip). */
export const DEMO_ZIP: Zip = {
  name: 'demo-export.zip',
  bytes: readFileSync(fileURLToPath(new URL('../../../samples/demo-export.zip', import.meta.url))),
};

/** Opens the served page at `url` in `page` and waits until it is ready for a test (see appReady). */
export async function openApp(page: Page, url: string): Promise<void> {
  await page.goto(`${url}/`);
  await appReady(page);
}

/** Picks `zips` in the page's file input, as the file dialog would. */
export function pickZips(page: Page, zips: readonly Zip[]): Promise<void> {
  return page
    .locator('input[type=file]')
    .first()
    .setInputFiles(zips.map(({ name, bytes }) => ({ name, mimeType: 'application/zip', buffer: Buffer.from(bytes) })));
}

/** Opens a page in a fresh context of the suite's Chromium; it is closed after the running test. */
export type NewPage = (options?: BrowserContextOptions) => Promise<Page>;

/** Launches Chromium for the enclosing suite (call it at the top of a file or `describe`). */
export function useBrowser(): { newPage: NewPage } {
  let browser: Browser | undefined;
  const opened: Page[] = [];
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterEach(async () => {
    // Closing a page the test closed itself does nothing.
    await Promise.all(opened.splice(0).map((page) => page.close()));
  });
  afterAll(async () => {
    await browser?.close();
  });
  return {
    newPage: async (options) => {
      if (!browser) throw new Error('Chromium starts in beforeAll: open pages inside a test');
      const page = await browser.newPage(options);
      opened.push(page);
      return page;
    },
  };
}

/**
 * Serves a build on loopback for the enclosing suite: dist/ by default, or the folder given (a function is read
 * when the suite starts, after the hooks registered before this call).
 */
export function useDist(dir?: string | (() => string)): { readonly url: string } {
  let server: DistServer | undefined;
  beforeAll(async () => {
    server = await serveDist(typeof dir === 'function' ? dir() : dir);
  });
  afterAll(async () => {
    await server?.close();
  });
  return {
    get url() {
      if (!server) throw new Error('the build is served from beforeAll: read its address inside a test');
      return server.url;
    },
  };
}

/** The built page served and Chromium to open it, as most browser tests want them. */
export function useBuiltPage(dir?: string | (() => string)): { server: { readonly url: string }; newPage: NewPage } {
  return { server: useDist(dir), ...useBrowser() };
}
