// A media map whose entries open to given addresses, for tests and fakes that have no archive.
import type { MediaMap, MediaRef } from '../archiveMedia';
import { MEDIA_MIME_TYPES, extensionOf } from '../mediaNames';

/** Base name to address; each entry's `open` gives its address, and `urls` lists those opened. */
export function mediaMapOf(entries: Iterable<readonly [string, string]> = []): MediaMap {
  const refs = new Map<string, MediaRef>();
  const opened = new Set<string>();
  for (const [name, address] of entries) {
    const ref: { name: string; type: string; url: string | undefined; open(): Promise<string> } = {
      name,
      type: MEDIA_MIME_TYPES.get(extensionOf(name)) ?? '',
      url: undefined,
      open: () => {
        opened.add(address);
        ref.url = address;
        return Promise.resolve(address);
      },
    };
    refs.set(name, ref);
  }
  return {
    get size() {
      return refs.size;
    },
    get: (name) => refs.get(name),
    keys: () => refs.keys(),
    urls: () => [...opened],
    release: () => {
      refs.clear();
      opened.clear();
    },
  };
}
