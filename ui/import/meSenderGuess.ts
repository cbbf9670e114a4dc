// The "Vos sos" guess for a chat just opened: in a chat between two people exported under the other one's name,
// the person is the sender who is not the title.

// Directional marks that exports may carry around a name, in the text or in the file name.
const BIDI_MARKS = /[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

// File names may come decomposed (some file systems store "é" as "e" + U+0301) while the text holds it composed.
const comparable = (name: string) => name.normalize('NFC').replace(BIDI_MARKS, '').trim().toLocaleLowerCase('es');

/**
 * The sender to show as the person's own for a chat titled `title`: with exactly two senders of which exactly one
 * is the title (ignoring case, directional marks, surrounding spaces and composed or decomposed accents), the other
 * one; otherwise "" (nobody).
 */
export function guessMeSender(title: string, senders: readonly string[]): string {
  if (senders.length !== 2) return '';
  const [first, second] = senders.map((sender) => comparable(sender) === comparable(title));
  if (first === second) return '';
  return first ? senders[1] : senders[0];
}
