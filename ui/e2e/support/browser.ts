// Shared by the browser tests: Debian's Chromium under Playwright, and the built page served on loopback.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';

/** The interface build that the host embeds. */
export const DIST_DIR = fileURLToPath(new URL('../../dist/', import.meta.url));

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  // Without these Chromium keeps trying to reach the network for updates and sync.
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * Starts Debian's Chromium headless with a fresh temporary profile, with `extraArgs` after ours; close it with
 * `browser.close()`.
 */
export function launchBrowser(extraArgs: readonly string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
  });
}

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  // As the host answers it: WebAssembly.instantiateStreaming needs this type.
  '.wasm': 'application/wasm',
};

export interface DistServer {
  /** Origin of the server, without a trailing slash: "http://127.0.0.1:PORT". */
  readonly url: string;
  close(): Promise<void>;
}

/**
 * Serves dist/ on 127.0.0.1 the way the host serves its embedded table: an exact file, else the
 * same path plus ".html" or "/index.html", else the page itself. Fails when the build is missing.
 */
export async function serveDist(dir: string = DIST_DIR): Promise<DistServer> {
  const root = normalize(dir.endsWith(sep) ? dir : dir + sep);
  if (!(await isFile(join(root, 'index.html')))) {
    throw new Error(`no build in ${root}: run "npm run build" in ui/ first`);
  }

  const server = createServer((req, res) => {
    void (async () => {
      let path: string;
      try {
        path = decodeURIComponent(new URL(req.url ?? '/', 'http://localhost').pathname);
      } catch {
        path = '/';
      }
      path = path.replace(/\/$/, '').replace(/^\//, '') || 'index.html';
      let file = join(root, 'index.html');
      for (const candidate of [path, `${path}.html`, `${path}/index.html`]) {
        const full = normalize(join(root, candidate));
        // Nothing outside dist/ is reachable, whatever the path holds.
        if (full.startsWith(root) && (await isFile(full))) {
          file = full;
          break;
        }
      }
      res.writeHead(200, {
        'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      createReadStream(file).pipe(res);
    })();
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.closeAllConnections();
        server.close((err) => (err ? reject(err) : resolve()));
      }),
  };
}

async function isFile(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

/**
 * Waits until the page's script runs and its warm-up is over. The page arrives holding the drop screen before its
 * script has run, and the warm-up draws a generated chat in a hidden layer for a moment: a test that acted sooner
 * would meet a drop screen that does nothing yet, or the warm-up's rows.
 */
export async function appReady(page: Page): Promise<void> {
  await page.waitForFunction(() => performance.getEntriesByName('charlario:warmed-up').length > 0, undefined, {
    timeout: 30_000,
  });
}
