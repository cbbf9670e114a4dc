// A chat handle in plain JS for tests that inject their own parser: lower-cased search keys, no engine.
import type { Message, ParsedChat } from '../../engine/types';
import type { ChatHandle, MessageSearchIndex } from '../chatLibrary';

/** Handles made by `plainChatHandle` and not yet disposed of; tests read it to find leaks. */
export const liveHandles = new Set<ChatHandle>();

/**
 * An index over `messages` whose keys are text, sender and attachment name, lower-cased. Once `gone()` says so, a
 * search throws, as the engine's does after its chat is disposed of.
 */
export function plainSearchIndex(messages: readonly Message[], gone: () => boolean = () => false): MessageSearchIndex {
  const keys = messages.map((m) => `${m.text}\n${m.sender}\n${m.attachmentFileName ?? ''}`.toLowerCase());
  const find = (query: string, among?: readonly number[] | Uint32Array) => {
    if (gone()) throw new Error('search of a disposed chat');
    if (query === '') return new Uint32Array(0);
    const positions = among ?? keys.map((_, i) => i);
    return Uint32Array.from(Array.from(positions).filter((i) => keys[i].includes(query)));
  };
  return {
    find,
    hits: (query, limit) => {
      const all = find(query);
      return { count: all.length, first: all.slice(0, limit) };
    },
  };
}

/** `parsed` with a plain search index as one handle, counted in `liveHandles` until it is disposed of. */
export function plainChatHandle(parsed: ParsedChat): ChatHandle {
  let disposed = false;
  const handle: ChatHandle = {
    parsed,
    searchIndex: plainSearchIndex(parsed.messages, () => disposed),
    dispose() {
      disposed = true;
      liveHandles.delete(handle);
    },
  };
  liveHandles.add(handle);
  return handle;
}
