// "Audios": every audio of the chat with its sender, date and player; the players are the registry's, so the
// panel and the bubbles share one playback.
import type { Message, ParsedChat } from '../../engine/types';
import type { MediaMap } from '../../import/archiveMedia';
import { audioLabel } from '../attachments/AttachmentView';
import { AudioPlayer } from '../audio/AudioPlayer';
import { useMediaUrl } from './useMediaUrl';
import { EntryMeta, GoToMessage, WindowedRows } from './WindowedRows';

export interface AudioRowsProps {
  chat: ParsedChat;
  ids: Uint32Array;
  mediaMap: MediaMap;
  onGoToMessage: (id: number) => void;
}

const ROW_PX = 104;

export function AudioRows({ chat, ids, mediaMap, onGoToMessage }: AudioRowsProps) {
  return (
    <WindowedRows
      label="Audios"
      count={ids.length}
      rowPx={ROW_PX}
      row={(i) => <AudioRow msg={chat.messages[ids[i]]} mediaMap={mediaMap} onGoToMessage={onGoToMessage} />}
    />
  );
}

function AudioRow({
  msg,
  mediaMap,
  onGoToMessage,
}: {
  msg: Message;
  mediaMap: MediaMap;
  onGoToMessage: (id: number) => void;
}) {
  const name = msg.attachmentFileName ?? '';
  const url = useMediaUrl(mediaMap.get(name));
  return (
    <div class="gallery-audio">
      <div class="gallery-entry-head">
        <span class="att-label">{audioLabel(name)}</span>
        <EntryMeta sender={msg.sender} time={msg.timestamp} />
        <GoToMessage name={name} id={msg.id} onGoToMessage={onGoToMessage} />
      </div>
      {url === null ? (
        <span class="gallery-missing-label">Adjunto no incluido en el export</span>
      ) : url === undefined ? null : (
        <AudioPlayer url={url} />
      )}
    </div>
  );
}
