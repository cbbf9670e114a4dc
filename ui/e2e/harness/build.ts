// Builds the test-only harness page into a directory of its own (never into dist/).
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const HARNESS_DIR = fileURLToPath(new URL('.', import.meta.url));

/** Builds the harness and returns the output directory, ready for `serveDist`. */
export async function buildHarness(outDir = mkdtempSync(join(tmpdir(), 'charlario-harness-'))): Promise<string> {
  await build({
    root: HARNESS_DIR,
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    build: { outDir, emptyOutDir: true, target: 'es2022', sourcemap: false, modulePreload: { polyfill: false } },
  });
  return outDir;
}
