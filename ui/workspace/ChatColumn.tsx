// The chat column of the workspace: the chat on screen with its title and figures, or the notice to pick one.
// It takes the inputs of a full chat view, so the view with timeline, filters and search can take its place.
import type { DateOrder } from '../engine/types';
import type { ChatRecord } from '../import/chatLibrary';
import { EmptyState } from './EmptyState';
import { formatCount } from './format';
import type { ViewIntent } from './viewIntent';

export interface ChatColumnProps {
  chat: ChatRecord;
  intent: ViewIntent | null;
  onDateOrderChange: (order: DateOrder) => void;
  onToggleSidebar: () => void;
}

/** "{messages} mensajes · {participants} participantes", then " · {files} archivos" when there is media. */
export function chatFigures(chat: ChatRecord): string {
  const { messages, senders } = chat.parsed;
  const base = `${formatCount(messages.length)} mensajes · ${senders.length} participantes`;
  return chat.mediaMap.size > 0 ? `${base} · ${formatCount(chat.mediaMap.size)} archivos` : base;
}

export function ChatColumn({ chat, onToggleSidebar }: ChatColumnProps) {
  return (
    <main class="app">
      <div class="topbar">
        <button
          type="button"
          class="btn-icon sidebar-toggle"
          aria-label="Mostrar u ocultar la lista de chats"
          onClick={onToggleSidebar}
        >
          ☰
        </button>
        <div class="chat-id">
          <h2>{chat.title}</h2>
          <div class="stats">{chatFigures(chat)}</div>
        </div>
      </div>
    </main>
  );
}

/** The column while no chat is on screen. */
export function NoChatColumn() {
  return (
    <main class="app">
      <EmptyState title="Elegí un chat de la lista" />
    </main>
  );
}
