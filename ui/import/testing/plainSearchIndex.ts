// A search index in plain JS for tests that inject their own parser: lower-cased keys, no engine.
import type { Message } from '../../engine/types';
import type { MessageSearchIndex } from '../chatLibrary';

/** Indexes made by `plainSearchIndex` and not yet disposed of; tests read it to find leaks. */
export const liveIndexes = new Set<MessageSearchIndex>();

/** An index over `messages` whose keys are text, sender and attachment name, lower-cased. */
export function plainSearchIndex(messages: readonly Message[]): MessageSearchIndex {
  let keys: string[] | null = messages.map((m) =>
    `${m.text}\n${m.sender}\n${m.attachmentFileName ?? ''}`.toLowerCase(),
  );
  const index: MessageSearchIndex = {
    find(query, among) {
      if (keys === null || query === '') return new Uint32Array(0);
      const positions = among ?? keys.map((_, i) => i);
      return Uint32Array.from(Array.from(positions).filter((i) => keys![i].includes(query)));
    },
    dispose() {
      keys = null;
      liveIndexes.delete(index);
    },
  };
  liveIndexes.add(index);
  return index;
}
