// The address of an attachment, made when its view first shows it.
import { useEffect, useState } from 'preact/hooks';
import type { MediaRef } from '../../import/archiveReader';

/**
 * The address of `media`: undefined while it is being opened, null when it cannot be read. The entry is opened
 * when the view first renders it (rows exist only near the visible band), and once per entry however many views
 * show it.
 */
export function useMediaUrl(media: MediaRef): string | null | undefined {
  const [opened, setOpened] = useState<{ media: MediaRef; url: string | null } | null>(null);
  useEffect(() => {
    if (media.url !== undefined) return;
    let current = true;
    media.open().then(
      (url) => current && setOpened({ media, url }),
      () => current && setOpened({ media, url: null }),
    );
    return () => {
      current = false;
    };
  }, [media]);
  if (media.url !== undefined) return media.url;
  return opened?.media === media ? opened.url : undefined;
}
