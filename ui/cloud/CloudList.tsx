// "En tu nube": the signed-in person's stored chats that are not open, below the open chats in the sidebar.
import type { ChatRecord } from '../import/chatLibrary';
import { formatBytes, formatCount } from '../workspace/format';
import { shortDateOf } from './dates';
import type { CloudChatEntry } from './types';

export interface CloudListProps {
  /** The open chats; a stored chat open among them is left out. */
  chats: readonly ChatRecord[];
  remote: readonly CloudChatEntry[];
  downloading: ReadonlySet<string>;
  onOpenRemote: (entry: CloudChatEntry) => void;
  onDeleteRemote: (entry: CloudChatEntry) => void;
  /** Asks a yes/no question; the page's own confirmation by default. */
  confirm?: (question: string) => boolean;
}

export function CloudList({ chats, remote, downloading, onOpenRemote, onDeleteRemote, confirm }: CloudListProps) {
  const openIds = new Set(chats.map((chat) => chat.cloud?.id).filter(Boolean));
  const entries = remote.filter((entry) => !openIds.has(entry.id));
  if (entries.length === 0) return null;
  const ask = confirm ?? ((question: string) => window.confirm(question));
  return (
    <>
      <div class="cloud-head">En tu nube</div>
      {entries.map((entry) => (
        <CloudRow
          key={entry.id}
          entry={entry}
          busy={downloading.has(entry.id)}
          onOpen={onOpenRemote}
          onDelete={(chosen) => {
            if (ask(`¿Borrar «${chosen.title}» de la nube? No se puede deshacer.`)) onDeleteRemote(chosen);
          }}
        />
      ))}
    </>
  );
}

interface CloudRowProps {
  entry: CloudChatEntry;
  busy: boolean;
  onOpen: (entry: CloudChatEntry) => void;
  onDelete: (entry: CloudChatEntry) => void;
}

function CloudRow({ entry, busy, onOpen, onDelete }: CloudRowProps) {
  const open = () => {
    if (!busy) onOpen(entry);
  };
  return (
    <div
      class={busy ? 'chat-item cloud busy' : 'chat-item cloud'}
      tabIndex={0}
      title={busy ? 'Descargando…' : 'Abrir este chat'}
      aria-busy={busy ? 'true' : undefined}
      onClick={open}
      onKeyDown={(event) => {
        // Enter on the delete button belongs to the button.
        if (event.key === 'Enter' && event.target === event.currentTarget) {
          event.preventDefault();
          open();
        }
      }}
    >
      <div class="chat-item-body">
        <div class="chat-item-title">
          {busy ? '⏳ ' : '☁️ '}
          {entry.title}
        </div>
        <div class="chat-item-sub">
          {formatBytes(entry.sizeBytes)} · {formatCount(entry.messageCount)} mensajes · {shortDateOf(entry.uploadedAt)}
        </div>
      </div>
      <button
        type="button"
        class="btn-icon chat-item-close"
        title="Borrar de la nube"
        aria-label={`Borrar ${entry.title} de la nube`}
        onClick={(event) => {
          event.stopPropagation();
          onDelete(entry);
        }}
      >
        ✕
      </button>
    </div>
  );
}
