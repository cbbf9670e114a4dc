// Contact cards through the engine: the contacts of a vCard text and the monogram of a name.
import { batchOf, engine, takeResult, withString } from './engineBuffers';

const decoder = new TextDecoder();

export interface PhoneEntry {
  /** "celular", "trabajo", "casa" or "principal"; absent when the card says none of these. */
  readonly label?: string;
  readonly value: string;
}

export interface Contact {
  /** Never empty. */
  readonly name: string;
  /** Organisation and units joined by " · "; absent without an ORG line; may be empty. */
  readonly org?: string;
  readonly phones: readonly PhoneEntry[];
  readonly emails: readonly string[];
  /** Usable directly as an image source. */
  readonly photoDataUri?: string;
}

/**
 * The contacts of a vCard file's text (decoded from UTF-8, byte-order mark removed), one per complete
 * card in file order. Empty when the text holds no complete card: show the file as a document then.
 */
export function parseVCards(text: string): Contact[] {
  return parseFirstVCards(text, ALL_CARDS).contacts;
}

const ALL_CARDS = 0xffff_ffff;

/** The first cards of a vCard text and the number of complete cards after them. */
export interface FirstContacts {
  /** At most the number asked for, in file order. */
  readonly contacts: Contact[];
  /** Complete cards after `contacts`, counted by the same rules but not built. */
  readonly moreCards: number;
}

/** `parseVCards` that builds only the first `maxCards` contacts and counts the rest: bounded by what is shown. */
export function parseFirstVCards(text: string, maxCards: number): FirstContacts {
  const m = engine();
  return withString(m, text, (ptr, length) => {
    const { words, bytes } = takeResult(
      m,
      m._charlario_vcard_parse(ptr, length, Math.min(Math.max(0, Math.floor(maxCards)), ALL_CARDS)),
    );
    return { contacts: JSON.parse(decoder.decode(bytes)) as Contact[], moreCards: words[0] };
  });
}

/** The one- or two-character monogram of a name ("Ana María Pérez" gives "AM", "ßandra x" gives "SSX"). */
export function initialsOf(name: string): string {
  return initialsOfAll([name])[0];
}

/** `initialsOf` of every name, in one engine call. */
export function initialsOfAll(names: readonly string[]): string[] {
  if (names.length === 0) return [];
  const m = engine();
  const { bytes } = batchOf(m, names).run((buf, offsets, count) =>
    takeResult(m, m._charlario_vcard_initials_many(buf, offsets, count)),
  );
  return decoder.decode(bytes).split('\n');
}
