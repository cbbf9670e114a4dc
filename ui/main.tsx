// Entry of the page: loads the style sheet, draws the root view into #root at once, and starts the engine beside it.
import { render } from 'preact';
import { initEngine, warmUpEngine } from './engine';
import './workspace/theme.css';
import { App } from './workspace/App';
import { showEngineFailure } from './engineFailure';
import { importUnderWay } from './import/chatLibrary';
import { warmUpArchiveReader } from './import/warmUpArchiveReader';
import { warmUpView } from './viewer/warmUpView';

// The drop screen needs no engine, so it is drawn before the engine's binary has even arrived; the binary
// compiles while it streams in, and imports wait for it themselves (the chat library's parser readiness).
render(<App />, document.getElementById('root')!);
initEngine().catch(showEngineFailure);

// Once the engine is there and the first frames are on screen, the page reads a small archive, runs a small
// import in the engine and draws a small chat out of sight, so that the first real archive finds their code
// optimised (see warmUpArchiveReader, warmUpEngine and warmUpView). The mark tells benchmarks the page has
// settled.
const WARMED_UP_MARK = 'charlario:warmed-up';
const firstFramesShown = new Promise<void>((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 200))),
);
// A step is left out once a real import is under way: it would only slow that import down.
const unlessImporting = (step: () => Promise<void>) => () => (importUnderWay() ? undefined : step());
Promise.all([initEngine(), firstFramesShown])
  .then(unlessImporting(warmUpArchiveReader))
  .then(unlessImporting(warmUpEngine))
  .then(unlessImporting(warmUpView))
  .catch(() => undefined)
  .finally(() => performance.mark(WARMED_UP_MARK));
