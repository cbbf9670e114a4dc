// Builds the page into dist/, which the host embeds; tests run under Vitest with the same settings.
import { loadEnv, type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { entryAfterFirstFrame } from './buildPlugins/entryAfterFirstFrame';

/**
 * The page holds the shipped drop screen so that it shows before the script runs. A cloud build may start signed
 * in, with another screen or other words: there the root starts empty and the script draws it.
 */
function emptyRootInCloudBuilds(mode: string): Plugin {
  const cloud = (loadEnv(mode, process.cwd(), 'VITE_').VITE_SIGNIN_CLIENT_ID ?? '').trim() !== '';
  return {
    name: 'charlario-empty-root-in-cloud-builds',
    transformIndexHtml: (html) => (cloud ? html.replace(/(<div id="root">)[\s\S]*(<\/div>\s*<\/body>)/, '$1$2') : html),
  };
}

export default defineConfig(({ mode }) => ({
  base: '/',
  plugins: [emptyRootInCloudBuilds(mode), entryAfterFirstFrame()],
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  // The host embeds exactly what lands in dist/: the page, its small entry script (started by the page once the
  // first frame is drawn), the interface's script, one style sheet, the two logos and the engine. Nothing is copied
  // from a public folder, no source maps.
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    // Images stay files of their own under their hashed names, never data URLs in the script.
    assetsInlineLimit: 0,
    // Nothing is loaded before the first frame but the page and its style sheet.
    modulePreload: false,
    // One style sheet, linked by the page, so the interface's script brings no sheet of its own.
    cssCodeSplit: false,
  },
  server: { port: 5173, strictPort: true },
  test: {
    globals: true,
    environment: 'node',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
}));
