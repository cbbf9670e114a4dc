// Entry of the page: loads the style sheet, starts the engine, then draws the root view into #root.
import { render } from 'preact';
import { initEngine } from './engine';
import './workspace/theme.css';
import { App } from './workspace/App';

async function start(): Promise<void> {
  // Every import goes through the engine, so it is ready before the first view can ask for it.
  await initEngine();
  render(<App />, document.getElementById('root')!);
}

void start();
