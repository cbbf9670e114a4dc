// Lint for the interface: the recommended JS and TypeScript rules, and the module boundaries.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';

// Only ui/engine touches the WebAssembly build; everything else goes through its index.
const WASM_BUILD = {
  group: ['**/generated/*', '**/generated'],
  message: 'Only ui/engine loads the WebAssembly build; import from ui/engine instead.',
};

// Only ui/host speaks the desktop host's file-drop contract (its event and its private URLs).
const HOST_CONTRACT = [
  {
    selector: 'Literal[value=/charlario:file-drag|\\/__host\\//]',
    message: "The host's drop contract lives in ui/host/hostBridge.ts; use that module.",
  },
  {
    selector: 'TemplateElement[value.raw=/charlario:file-drag|\\/__host\\//]',
    message: "The host's drop contract lives in ui/host/hostBridge.ts; use that module.",
  },
];

export default tseslint.config(
  { ignores: ['dist/**', 'engine/generated/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [WASM_BUILD] }],
      'no-restricted-syntax': ['error', ...HOST_CONTRACT],
      // Unused names are the compiler's job (noUnusedLocals, noUnusedParameters), with the same exceptions.
      '@typescript-eslint/no-unused-vars': 'off',
    },
  },
  {
    files: ['engine/**'],
    rules: { 'no-restricted-imports': 'off' },
  },
  {
    // The bridge itself, and the tests that play the host's part.
    files: ['host/**', '**/*.test.{ts,tsx}', 'e2e/**'],
    rules: { 'no-restricted-syntax': 'off' },
  },
);
