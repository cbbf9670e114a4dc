// "Enlaces": the chat's links, newest first, each opening in the system browser as bubble links do.
import type { ParsedChat } from '../../engine/types';
import type { ChatLink } from './chatLinks';
import { EntryMeta, GoToMessage, WindowedRows } from './WindowedRows';

export interface LinkRowsProps {
  chat: ParsedChat;
  links: readonly ChatLink[];
  onGoToMessage: (id: number) => void;
}

const ROW_PX = 60;

export function LinkRows({ chat, links, onGoToMessage }: LinkRowsProps) {
  return (
    <WindowedRows
      label="Enlaces"
      count={links.length}
      rowPx={ROW_PX}
      row={(i) => {
        const link = links[i];
        const msg = chat.messages[link.id];
        return (
          <div class="gallery-link">
            <div class="gallery-doc-body">
              <a class="gallery-link-url" href={link.target} target="_blank" rel="noopener noreferrer">
                {link.value}
              </a>
              <EntryMeta sender={msg.sender} time={msg.timestamp} />
            </div>
            <GoToMessage name={link.value} id={link.id} onGoToMessage={onGoToMessage} />
          </div>
        );
      }}
    />
  );
}
