// A picture over the whole window, named by its file name; Escape or a click anywhere but on the picture or a
// control closes it. It steps through the chat's photos with its arrows or ← and →, and saves the picture shown.
import { useEffect, useRef } from 'preact/hooks';

export interface LightboxProps {
  url: string;
  name: string;
  onClose: () => void;
  /** Who sent the picture and when, shown above its name. */
  detail?: string;
  /** The chat's previous and next photo; absent at either end (or for a picture outside the chat's photos). */
  onPrev?: () => void;
  onNext?: () => void;
}

/** A control of the lightbox: a click on it is not a click on the backdrop. */
const own = (action: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  action();
};

export function Lightbox({ url, name, onClose, detail, onPrev, onNext }: LightboxProps) {
  const props = useRef({ onClose, onPrev, onNext });
  props.current = { onClose, onPrev, onNext };
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { onClose: close, onPrev: prev, onNext: next } = props.current;
      if (event.key === 'Escape') close();
      else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
        // Taken here, so the timeline behind does not scroll.
        event.preventDefault();
        (event.key === 'ArrowLeft' ? prev : next)?.();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
  return (
    <div class="lightbox" role="dialog" aria-modal="true" aria-label={name} onClick={() => props.current.onClose()}>
      <img src={url} alt={name} onClick={(event) => event.stopPropagation()} />
      {detail ? <div class="lightbox-detail">{detail}</div> : null}
      <div class="lightbox-name">{name}</div>
      {onPrev ? (
        <button
          type="button"
          class="lightbox-step prev"
          aria-label="Foto anterior"
          title="Foto anterior (←)"
          onClick={own(onPrev)}
        >
          ‹
        </button>
      ) : null}
      {onNext ? (
        <button
          type="button"
          class="lightbox-step next"
          aria-label="Foto siguiente"
          title="Foto siguiente (→)"
          onClick={own(onNext)}
        >
          ›
        </button>
      ) : null}
      <div class="lightbox-actions">
        {/* Saved under the file's own name: the desktop app asks where with its save dialog. */}
        {url ? (
          <a class="lightbox-save" href={url} download={name} onClick={(event) => event.stopPropagation()}>
            Guardar
          </a>
        ) : null}
        <button type="button" class="lightbox-close" aria-label="Cerrar" onClick={own(() => props.current.onClose())}>
          ✕
        </button>
      </div>
    </div>
  );
}
