// The attachment part of a bubble: for now the file's name, or the box for a file the export left out.
import type { Message } from '../../engine/types';
import { HighlightedText } from '../../search/HighlightedText';

export interface AttachmentViewProps {
  msg: Message;
  /** Media reference of the attachment; absent when the archive lacks the file. */
  url?: string;
  normQuery: string;
  onOpenImage: (url: string, name: string) => void;
}

export function AttachmentView({ msg, url, normQuery }: AttachmentViewProps) {
  const name = msg.attachmentFileName ?? '';
  if (url === undefined) {
    return (
      <div class="attachment-missing">
        <span class="att-missing-label">Adjunto no incluido en el export</span>
        <span class="att-name">
          <HighlightedText text={name} normQuery={normQuery} />
        </span>
      </div>
    );
  }
  return (
    <a class="att-doc" href={url} download={name}>
      <span class="att-name">
        <HighlightedText text={name} normQuery={normQuery} />
      </span>
    </a>
  );
}
