// A chat text source for tests that need no engine: the text as given, parsed by the test's own parser.
import type { DateOrder } from '../../engine/types';
import type { ChatHandle, ChatTextSource } from '../chatLibrary';
import { parseLines } from './parseLines';

/**
 * `text` as a chat text source; `parse` gets the text and the forced order, if any (by default `parseLines`);
 * `entryBytes` stands for the archive entry it came from.
 */
export function textSource(
  text: string,
  parse: (text: string, order: DateOrder | undefined) => ChatHandle = parseLines,
  entryBytes?: Uint8Array,
): ChatTextSource {
  return {
    entryBytes,
    decode: () => text,
    parse: (order) => parse(text, order),
    // A short text takes the engine's parse one turn, with no pause.
    parseInSteps: async (order, signal) => {
      signal?.throwIfAborted();
      return parse(text, order);
    },
  };
}
