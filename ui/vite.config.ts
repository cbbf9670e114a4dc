// Builds the page into dist/, which the host embeds; tests run under Vitest with the same settings.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: '/',
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  // The host embeds exactly what lands in dist/: the page, one script, one style sheet and the two
  // logos. Nothing is copied from a public folder, no source maps, no extra chunks.
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    sourcemap: false,
    // Images stay files of their own under their hashed names, never data URLs in the script.
    assetsInlineLimit: 0,
    // One bundle: nothing to preload, so no preload helper either.
    modulePreload: { polyfill: false },
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  server: { port: 5173, strictPort: true },
  test: {
    globals: true,
    environment: 'node',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
