// Entry of the page: loads the style sheet, draws the root view into #root at once, and starts the engine beside it.
import { render } from 'preact';
import { initEngine, warmUpEngine } from './engine';
import './workspace/theme.css';
import { App } from './workspace/App';
import { showEngineFailure } from './engineFailure';

// The drop screen needs no engine, so it is drawn before the engine's binary has even arrived; the binary
// compiles while it streams in, and imports wait for it themselves (the chat library's parser readiness).
render(<App />, document.getElementById('root')!);
// Once the engine is there, it runs a small import of its own in the background, so its code is optimised
// before the first real archive arrives (see warmUpEngine).
initEngine()
  .then(() => setTimeout(() => void warmUpEngine(), 0))
  .catch(showEngineFailure);
