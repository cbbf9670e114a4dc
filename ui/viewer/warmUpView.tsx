// Draws a small generated chat once, out of sight, while the app waits for its first archive.
//
// The first chat view of a session costs 100 to 150 ms more than the next ones in the desktop app's web view:
// its code runs unoptimised, and styles, fonts and emoji are looked up for the first time. Drawing a
// 200-message chat in a hidden layer takes that cost while nobody waits, and leaves nothing behind.
import { render } from 'preact';
import { chatTextSource, EngineChat, warmUpChatText } from '../engine';
import type { ChatRecord } from '../import/chatLibrary';
import { emptyMediaMap } from '../import/archiveMedia';
import { ChatView } from './ChatView';

const MESSAGES = 200;

/** Renders, lays out and draws a chat view in a hidden layer for two frames, then removes it. Never throws. */
export async function warmUpView(): Promise<void> {
  const host = document.createElement('div');
  host.className = 'warm-up-layer';
  host.setAttribute('aria-hidden', 'true');
  host.inert = true;
  let release = () => {};
  try {
    const handle = EngineChat.parse(warmUpChatText(MESSAGES));
    release = () => handle.dispose();
    const chat = handle.parsed;
    const record: ChatRecord = {
      id: 'warm-up',
      fileName: 'warm-up.zip',
      txtFileName: 'warm-up.txt',
      title: 'Chat',
      chatText: chatTextSource(''),
      parsed: chat,
      searchIndex: handle.searchIndex,
      handle,
      mediaMap: emptyMediaMap(),
      dateOrder: chat.detectedDateOrder,
      file: new File([], 'warm-up.zip'),
      cloud: null,
    };
    document.body.appendChild(host);
    render(<ChatView chat={record} intent={null} onDateOrderChange={() => {}} onToggleSidebar={() => {}} />, host);
    await nextFrames(2);
  } catch {
    // Only a head start: the first chat opened does the same work itself.
  } finally {
    render(null, host);
    host.remove();
    release();
  }
}

function nextFrames(count: number): Promise<void> {
  return new Promise((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}
