// Entry of the page: loads the style sheet and draws the root view into #root.
import { render } from 'preact';
import './workspace/theme.css';
import { App } from './workspace/App';

async function start(): Promise<void> {
  // The WebAssembly engine is initialised here, before the first render, once ui/engine offers it.
  render(<App />, document.getElementById('root')!);
}

void start();
