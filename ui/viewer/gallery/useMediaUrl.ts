// The address of one attachment for a view that shows it: the entry is read when the view first asks.
import { useEffect, useState } from 'preact/hooks';
import type { MediaRef } from '../../import/archiveMedia';

/** The entry's address, undefined while it is being read, null when it is missing or cannot be read. */
export function useMediaUrl(ref: MediaRef | undefined): string | undefined | null {
  const [url, setUrl] = useState<string | undefined | null>(ref === undefined ? null : ref.url);
  useEffect(() => {
    if (ref === undefined) return setUrl(null);
    if (ref.url !== undefined) return setUrl(ref.url);
    setUrl(undefined);
    let live = true;
    ref.open().then(
      (address) => live && setUrl(address),
      () => live && setUrl(null),
    );
    return () => {
      live = false;
    };
  }, [ref]);
  return url;
}
