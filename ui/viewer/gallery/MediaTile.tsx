// One photo or video of the gallery: a button that goes to its message, showing the picture (or the video's
// first frame with a play glyph) once the entry is read, and for a photo a second button for the lightbox.
import type { Message } from '../../engine/types';
import type { MediaRef } from '../../import/archiveMedia';
import { useMediaUrl } from './useMediaUrl';

export interface MediaTileProps {
  msg: Message;
  media: MediaRef | undefined;
  onGoToMessage: (id: number) => void;
  onOpenImage: (url: string, name: string) => void;
}

export function MediaTile({ msg, media, onGoToMessage, onOpenImage }: MediaTileProps) {
  const name = msg.attachmentFileName ?? '';
  const url = useMediaUrl(media);
  const video = msg.type === 'video';
  return (
    <div class={url === null ? 'gallery-tile missing' : 'gallery-tile'}>
      <button
        type="button"
        class="gallery-go"
        aria-label={`Ir al mensaje: ${name}`}
        title={name}
        onClick={() => onGoToMessage(msg.id)}
      >
        {url === null || url === undefined ? null : video ? (
          // The fragment asks for the frame just past the start: the first picture, without playing.
          <video src={`${url}#t=0.1`} preload="metadata" muted playsInline />
        ) : (
          <img src={url} alt="" loading="lazy" decoding="async" />
        )}
        {video ? (
          <span class="gallery-play" aria-hidden="true">
            ▶
          </span>
        ) : null}
      </button>
      {url === null ? (
        // Beside the button, not in it: its name stays the message it leads to.
        <span class="gallery-missing-label gallery-missing-over">No incluido en el export</span>
      ) : null}
      {!video && typeof url === 'string' ? (
        <button
          type="button"
          class="gallery-zoom"
          aria-label={`Ver ${name}`}
          title="Ver en grande"
          onClick={() => onOpenImage(url, name)}
        >
          ⤢
        </button>
      ) : null}
    </div>
  );
}
