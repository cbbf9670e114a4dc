// Runs the engine's import path once on a small generated chat while the app waits for its first archive.
//
// The desktop app's web view starts WebAssembly in an interpreter and compiles a function to optimised code
// only once it has run for a while; a large first chat would otherwise be inflated and parsed mostly before
// that (several times slower than the same chat imported a second time). The work here is small: about a
// megabyte of text, parsed and searched once, and its memory given back.
import { DeflatedChatText } from './deflatedChatText';
import { chatStats } from './chatStats';
import { EngineChat } from './engineChat';
import { normalizeQuery, renderMessageTexts } from './searchText';

const SENDERS = ['Ana López', 'Juan', 'Lucía Fernández', '+54 9 11 5555-0101'];
const BODIES = [
  'hola, ¿cómo va? todo bien por acá',
  'mirá esto https://ejemplo.com.ar/nota/12 y decime',
  'IMG-20240314-WA0001.jpg (archivo adjunto)',
  '<adjunto: 00000012-AUDIO-2024-03-14-10-15-00.opus>',
  'dale, nos vemos mañana 😀\nsegunda línea del mensaje',
  'Se eliminó este mensaje.',
  'www.ejemplo.org/a?b=c, ya está',
];

const twoDigits = (n: number) => String(n).padStart(2, '0');

/**
 * About `count` messages in the export's usual shape: several senders, media, links, notices, long lines. Most
 * headers write every number with two digits, as most exports do, and some leave the leading zeros out: the
 * parser reads the two shapes by different paths.
 */
export function warmUpChatText(count: number): string {
  const lines: string[] = [];
  for (let i = 0; i < count; i++) {
    const day = 1 + (i % 28);
    const date = i % 10 === 0 ? `${day}/3/24` : `${twoDigits(day)}/03/24`;
    const time = `${twoDigits(8 + (i % 14))}:${twoDigits(i % 60)}`;
    if (i % 97 === 0) lines.push(`${date}, ${time} - Ana López cambió el asunto a "Viaje ${i}"`);
    else lines.push(`${date}, ${time} - ${SENDERS[i % SENDERS.length]}: ${BODIES[(i * 3) % BODIES.length]}`);
  }
  return lines.join('\n');
}

/** `text` in UTF-8 as a raw deflate stream, the data of an archive's deflated entry. */
async function deflatedText(text: string): Promise<Uint8Array<ArrayBuffer>> {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** Inflates, parses, indexes, searches and renders a generated chat, then releases it all. Never throws. */
export async function warmUpEngine(count = 20_000): Promise<void> {
  try {
    const text = warmUpChatText(count);
    const compressed = await deflatedText(text);
    const length = new TextEncoder().encode(text).length;
    const chat = EngineChat.parse(new DeflatedChatText(compressed, length, 'warm-up'));
    try {
      const index = chat.searchIndex;
      index.prepare();
      // A search while the index is built scans; once it is built, the index answers a byte or a pair from its
      // postings alone and confirms a longer word's candidates against the texts. Each path runs here once, so
      // that a person's first search in a long chat does not run it in the slowest tier (about 30 ms more).
      index.find(normalizeQuery('mañana'));
      if (await index.whenBuilt()) {
        for (const query of ['a', 'ch', 'mañana'].map(normalizeQuery)) {
          index.find(query);
          index.hits(query, 20);
        }
      }
      // The statistics panel's count, so its first opening does not run in the engine's slowest tier.
      chatStats(chat.parsed);
      renderMessageTexts(
        chat.parsed.messages.slice(0, 50).map((message) => message.text),
        normalizeQuery('ejemplo'),
      );
    } finally {
      chat.dispose();
    }
  } catch {
    // Only a head start: the first import does the same work itself.
  }
}
