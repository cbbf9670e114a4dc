// Suite hooks for the browser tests: Chromium and the served build start once per suite, and every page a test
// opens is closed after that test, passed or failed.
import type { Browser, BrowserContextOptions, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { launchBrowser, serveDist, type DistServer } from './browser';

export { appReady } from './browser';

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
