// Entry of the page, started by the page itself once the window has drawn the drop screen it arrives with
// (buildPlugins/entryAfterFirstFrame.ts). It loads the interface (about 250 KB to parse and run), which takes the drop
// screen over, and says so when that fails.
import './workspace/theme.css';
import { showEngineFailure } from './engineFailure';

import('./startPage').then(
  ({ startPage }) => startPage(),
  (cause: unknown) => showEngineFailure(new Error('No se pudo cargar la interfaz', { cause })),
);
