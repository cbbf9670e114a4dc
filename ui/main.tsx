// Entry of the page. The page arrives holding the drop screen, and the window shows it as soon as the style sheet
// is in. The interface's script (about 250 KB to parse and run) is loaded only once that frame is drawn: run any
// earlier, it held up the window's first paint by 30 to 50 ms.
import './workspace/theme.css';
import { afterFrame } from './afterFrame';
import { showEngineFailure } from './engineFailure';

/** How long the script waits for the first frame before it loads anyway (a hidden window draws none). */
const FIRST_FRAME_WAIT_MS = 250;

afterFrame(() => {
  import('./startPage').then(
    ({ startPage }) => startPage(),
    (cause: unknown) => showEngineFailure(new Error('No se pudo cargar la interfaz', { cause })),
  );
}, FIRST_FRAME_WAIT_MS);
