// One message as a bubble: sender name (not on the user's own side), attachment, text, and the time.
import { useContext } from 'preact/hooks';
import type { HighlightRun, RenderedSegment } from '../engine';
import type { Message } from '../engine/types';
import type { MediaRef } from '../import/archiveReader';
import { HighlightedText, HighlightRuns } from '../search/HighlightedText';
import { formatClock } from '../workspace/format';
import { AttachmentView } from './attachments/AttachmentView';
import { MessageText } from './MessageText';
import { SenderColorContext } from './senderColorContext';

export interface MessageBubbleProps {
  msg: Message;
  /** The attachment's media; absent without attachment or when the archive lacks the file. */
  media?: MediaRef;
  own: boolean;
  normQuery: string;
  active: boolean;
  onOpenImage: (url: string, name: string) => void;
  /** The text and sender runs when the list has already computed them for all rows on screen. */
  segments?: readonly RenderedSegment[];
  senderRuns?: readonly HighlightRun[];
}

export function MessageBubble({
  msg,
  media,
  own,
  normQuery,
  active,
  onOpenImage,
  segments,
  senderRuns,
}: MessageBubbleProps) {
  const colorOf = useContext(SenderColorContext);
  return (
    <div class={own ? 'msg-row own' : 'msg-row'}>
      <div class={active ? 'bubble active' : 'bubble'} aria-current={active ? 'true' : undefined}>
        {own ? null : (
          <div class="sender" style={{ color: colorOf(msg.sender) }}>
            {senderRuns ? (
              <HighlightRuns runs={senderRuns} />
            ) : (
              <HighlightedText text={msg.sender} normQuery={normQuery} />
            )}
          </div>
        )}
        {msg.attachmentFileName !== undefined ? (
          <AttachmentView msg={msg} media={media} normQuery={normQuery} onOpenImage={onOpenImage} />
        ) : null}
        {msg.text !== '' ? <MessageText text={msg.text} normQuery={normQuery} segments={segments} /> : null}
        <span class="time">{formatClock(msg.timestamp)}</span>
      </div>
    </div>
  );
}
