// The attachment part of a bubble: photo, audio, video, contact cards or document link, or the box for a missing file.
import type { Message } from '../../engine/types';
import { HighlightedText } from '../../search/HighlightedText';
import { AudioPlayer } from '../audio/AudioPlayer';
import { ContactCards } from './ContactCards';
import { DocumentLink } from './DocumentLink';

export interface AttachmentViewProps {
  msg: Message;
  /** Media reference of the attachment; absent when the archive lacks the file. */
  url?: string;
  normQuery: string;
  onOpenImage: (url: string, name: string) => void;
}

/** "🎤 Nota de voz" for a recorded voice note (PTT in its name, any case), else "🎵 Audio". */
export function audioLabel(name: string): string {
  return /ptt/i.test(name) ? '🎤 Nota de voz' : '🎵 Audio';
}

export function AttachmentView({ msg, url, normQuery, onOpenImage }: AttachmentViewProps) {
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
  switch (msg.type) {
    case 'image':
      return (
        <button type="button" class="att-image" aria-label={`Ver ${name}`} onClick={() => onOpenImage(url, name)}>
          <img src={url} alt={name} loading="lazy" decoding="async" />
        </button>
      );
    case 'audio':
      return (
        <div class="att-audio">
          <span class="att-label">{audioLabel(name)}</span>
          <AudioPlayer url={url} />
        </div>
      );
    case 'video':
      return <video class="att-video" src={url} controls preload="metadata" />;
    default:
      return name.toLowerCase().endsWith('.vcf') ? (
        <ContactCards url={url} fileName={name} normQuery={normQuery} />
      ) : (
        <DocumentLink url={url} name={name} normQuery={normQuery} />
      );
  }
}
