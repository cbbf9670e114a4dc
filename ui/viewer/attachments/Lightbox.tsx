// A picture over the whole window, named by its file name; Escape or a click outside it closes it.
import { useEffect } from 'preact/hooks';

export interface LightboxProps {
  url: string;
  name: string;
  onClose: () => void;
}

export function Lightbox({ url, name, onClose }: LightboxProps) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onClose]);
  return (
    <div class="lightbox" role="dialog" aria-label={name} onClick={onClose}>
      <img src={url} alt={name} onClick={(event) => event.stopPropagation()} />
      <div class="lightbox-name">{name}</div>
    </div>
  );
}
