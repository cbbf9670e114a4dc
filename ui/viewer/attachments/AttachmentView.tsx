// The attachment part of a bubble: photo, audio, video, contact cards or document link, or the box for a missing file.
import type { Message } from '../../engine/types';
import type { MediaRef } from '../../import/archiveReader';
import { HighlightedText } from '../../search/HighlightedText';
import { AudioPlayer } from '../audio/AudioPlayer';
import { ContactCards } from './ContactCards';
import { DocumentLink } from './DocumentLink';
import { useMediaUrl } from './useMediaUrl';

export interface AttachmentViewProps {
  msg: Message;
  /** The attachment's media, opened when the view first shows it; absent when the archive lacks the file. */
  media?: MediaRef;
  normQuery: string;
  onOpenImage: (url: string, name: string) => void;
}

/** "🎤 Nota de voz" for a recorded voice note (PTT in its name, any case), else "🎵 Audio". */
export function audioLabel(name: string): string {
  return /ptt/i.test(name) ? '🎤 Nota de voz' : '🎵 Audio';
}

export function AttachmentView({ msg, media, normQuery, onOpenImage }: AttachmentViewProps) {
  const name = msg.attachmentFileName ?? '';
  if (media === undefined) return <MissingAttachment name={name} normQuery={normQuery} />;
  return <OpenedAttachment msg={msg} name={name} media={media} normQuery={normQuery} onOpenImage={onOpenImage} />;
}

function MissingAttachment({ name, normQuery }: { name: string; normQuery: string }) {
  return (
    <div class="attachment-missing">
      <span class="att-missing-label">Adjunto no incluido en el export</span>
      <span class="att-name">
        <HighlightedText text={name} normQuery={normQuery} />
      </span>
    </div>
  );
}

interface OpenedAttachmentProps extends Omit<AttachmentViewProps, 'media'> {
  name: string;
  media: MediaRef;
}

// While the entry is being opened each kind keeps its own box, without a source, so the row does not jump; an entry
// that cannot be read is shown as missing.
function OpenedAttachment({ msg, name, media, normQuery, onOpenImage }: OpenedAttachmentProps) {
  const url = useMediaUrl(media);
  if (url === null) return <MissingAttachment name={name} normQuery={normQuery} />;
  switch (msg.type) {
    case 'image':
      return (
        <button
          type="button"
          class="att-image"
          aria-label={`Ver ${name}`}
          onClick={() => url !== undefined && onOpenImage(url, name)}
        >
          <img src={url} alt={name} loading="lazy" decoding="async" />
        </button>
      );
    case 'audio':
      return (
        <div class="att-audio">
          <span class="att-label">{audioLabel(name)}</span>
          {url === undefined ? null : <AudioPlayer url={url} />}
        </div>
      );
    case 'video':
      return <video class="att-video" src={url} controls preload="metadata" />;
    default:
      if (name.toLowerCase().endsWith('.vcf')) {
        return url === undefined ? (
          <div class="contact-card contact-loading">Leyendo contacto…</div>
        ) : (
          <ContactCards media={media} url={url} fileName={name} normQuery={normQuery} />
        );
      }
      return <DocumentLink url={url} name={name} normQuery={normQuery} />;
  }
}
