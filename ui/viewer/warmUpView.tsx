// Draws a small generated chat once, out of sight, while the app waits for its first archive.
//
// The first chat view of a session costs 100 to 150 ms more than the next ones in the desktop app's web view:
// its code runs unoptimised, and styles, fonts and emoji are looked up for the first time. Drawing the
// workspace (chat list and chat view) of a generated chat in a hidden layer takes that cost while nobody waits,
// and leaves nothing behind. The chat list's first layout alone cost some 30 ms, and a chat of 20,000 messages
// runs the passes over a whole chat (row model, estimates) long enough to have them optimised.
import { render } from 'preact';
import { chatTextSource, EngineChat, warmUpChatText } from '../engine';
import type { ChatRecord } from '../import/chatLibrary';
import { emptyMediaMap } from '../import/archiveMedia';
import { Sidebar } from '../workspace/Sidebar';
import { ChatView } from './ChatView';

const MESSAGES = 20_000;

/**
 * Renders, lays out and draws the workspace of a chat in a hidden layer for two frames, then removes it. Never
 * throws.
 */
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
    const ignore = () => {};
    render(
      <div class="layout">
        <Sidebar
          chats={[record]}
          activeId={record.id}
          job={null}
          error={null}
          onClearError={ignore}
          onSelect={ignore}
          onRemove={ignore}
          onAdd={ignore}
          onIntent={ignore}
          searchRef={{ current: null }}
          open={false}
          profile={null}
          canLogin={false}
          onLoginClick={ignore}
        />
        <ChatView chat={record} intent={null} onDateOrderChange={ignore} onToggleSidebar={ignore} />
      </div>,
      host,
    );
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
