// The interface: takes over the drop screen the page already shows, starts the engine, then warms up.
import { render } from 'preact';
import { initEngine } from './engine';
import { App } from './workspace/App';
import { showEngineFailure } from './engineFailure';
import { CloudSync } from './cloud/cloudSync';
import { ChatLibrary } from './import/chatLibrary';
import { AudioRegistry } from './viewer/audio/AudioRegistry';
import { warmUpPage } from './warmUpPage';
import { showRecoveryNoticeIfRecovered } from './workspace/crashRecovery';

/** Marked once the interface has taken the drop screen over: before, the page's own markup answers nothing. */
export const STARTED_MARK = 'charlario:started';

export function startPage(): void {
  // The library is made here rather than by the root view, so the warm-up can ask it whether an import is under
  // way. A closed chat's voice notes stop and let go of their files before the library revokes them.
  const audio = new AudioRegistry();
  const cloud = new CloudSync();
  const library = new ChatLibrary({ releasePlayers: (refs) => audio.releasePlayers(refs), cloud });

  // The page arrives holding the drop screen as this first render draws it; rendering into it keeps its elements.
  // The drop screen needs no engine: its binary compiles while it streams in, and imports wait for it themselves
  // (the chat library's parser readiness).
  render(<App library={library} audio={audio} cloud={cloud} />, document.getElementById('root')!);
  performance.mark(STARTED_MARK);
  showRecoveryNoticeIfRecovered();
  initEngine().catch(showEngineFailure);

  // Once the engine is there and the first frames are on screen, the page warms up in the background.
  const firstFramesShown = new Promise<void>((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 200))),
  );
  void warmUpPage(library, firstFramesShown);
}
