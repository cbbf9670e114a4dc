// A picture over the whole window, named by its file name; Escape or a click anywhere but on the picture closes it.
import { useEffect, useRef } from 'preact/hooks';

export interface LightboxProps {
  url: string;
  name: string;
  onClose: () => void;
}

export function Lightbox({ url, name, onClose }: LightboxProps) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
  return (
    <div class="lightbox" role="dialog" aria-modal="true" aria-label={name} onClick={() => close.current()}>
      <img src={url} alt={name} onClick={(event) => event.stopPropagation()} />
      <div class="lightbox-name">{name}</div>
      <button
        type="button"
        class="lightbox-close"
        aria-label="Cerrar"
        onClick={(event) => {
          event.stopPropagation();
          close.current();
        }}
      >
        ✕
      </button>
    </div>
  );
}
