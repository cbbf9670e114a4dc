// "Documentos": every document of the chat with its sender and date, and "Guardar", which saves it under its own
// name (the entry is read only then).
import { useState } from 'preact/hooks';
import type { Message, ParsedChat } from '../../engine/types';
import type { MediaMap } from '../../import/archiveMedia';
import { EntryMeta, GoToMessage, WindowedRows } from './WindowedRows';

export interface DocumentRowsProps {
  chat: ParsedChat;
  ids: Uint32Array;
  mediaMap: MediaMap;
  onGoToMessage: (id: number) => void;
}

const ROW_PX = 64;

export function DocumentRows({ chat, ids, mediaMap, onGoToMessage }: DocumentRowsProps) {
  return (
    <WindowedRows
      label="Documentos"
      count={ids.length}
      rowPx={ROW_PX}
      row={(i) => <DocumentRow msg={chat.messages[ids[i]]} mediaMap={mediaMap} onGoToMessage={onGoToMessage} />}
    />
  );
}

/** Saves the entry under `name` through the web view's download (the save dialog in the desktop app). */
async function save(media: NonNullable<ReturnType<MediaMap['get']>>, name: string): Promise<void> {
  const link = document.createElement('a');
  link.href = await media.open();
  link.download = name;
  link.click();
}

function DocumentRow({
  msg,
  mediaMap,
  onGoToMessage,
}: {
  msg: Message;
  mediaMap: MediaMap;
  onGoToMessage: (id: number) => void;
}) {
  const name = msg.attachmentFileName ?? '';
  const media = mediaMap.get(name);
  const [unreadable, setUnreadable] = useState(false);
  return (
    <div class="gallery-doc">
      <span class="att-doc-icon" aria-hidden="true">
        📄
      </span>
      <div class="gallery-doc-body">
        <span class="gallery-doc-name">{name}</span>
        <EntryMeta sender={msg.sender} time={msg.timestamp} />
      </div>
      {media === undefined || unreadable ? (
        <span class="gallery-missing-label">
          {unreadable ? '⚠️ No pude leer el archivo' : 'No incluido en el export'}
        </span>
      ) : (
        <button
          type="button"
          class="gallery-save"
          aria-label={`Guardar ${name}`}
          onClick={() => void save(media, name).catch(() => setUnreadable(true))}
        >
          Guardar
        </button>
      )}
      <GoToMessage name={name} id={msg.id} onGoToMessage={onGoToMessage} />
    </div>
  );
}
