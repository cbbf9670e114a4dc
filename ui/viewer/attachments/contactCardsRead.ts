// The contacts of a vCard attachment for its view: read and parsed within bounds, once per attachment while its
// chat is open, so a row scrolled out and back shows its cards without reading the file again.
import { initEngine, parseFirstVCards } from '../../engine';
import type { FirstContacts } from '../../engine';
import type { MediaRef } from '../../import/archiveReader';
import { readMediaText } from './readMediaText';

/** Cards shown at most; the complete cards after them are counted ("y N contactos más"). */
export const MAX_SHOWN_CONTACTS = 200;

/**
 * Bytes of a vCard file read at most: room for about 100,000 plain cards to be counted. The engine takes the text
 * as UTF-8 with room for three bytes per unit, so this bounds what one file adds to its memory (about 50 MB).
 */
export const MAX_VCARD_BYTES = 16 * 1024 * 1024;

// Keyed by the attachment, which its chat's media map holds until the chat closes: the entries go with it.
const reads = new WeakMap<MediaRef, Promise<FirstContacts>>();

/** The first contacts of the vCard at `url` (the opened address of `media`) and how many complete cards follow. */
export function readContacts(media: MediaRef, url: string): Promise<FirstContacts> {
  let read = reads.get(media);
  if (read === undefined) {
    read = (async () => {
      const text = await readMediaText(url, MAX_VCARD_BYTES);
      await initEngine();
      return parseFirstVCards(text, MAX_SHOWN_CONTACTS);
    })();
    reads.set(media, read);
  }
  return read;
}
