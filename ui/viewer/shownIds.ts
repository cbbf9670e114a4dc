// The ids of a shown message list, kept beside the list: passes over a long list then read one typed array
// instead of touching every message object (scattered in memory, each read a likely cache miss).
import type { Message } from '../engine/types';

const idsOfList = new WeakMap<readonly Message[], Uint32Array>();

/** Records `ids` (ascending, one per message) as the ids of `list`. */
export function rememberIds(list: readonly Message[], ids: Uint32Array): void {
  idsOfList.set(list, ids);
}

/** The ids of `list`, from what was recorded or else read once from its messages. */
export function idsOf(list: readonly Message[]): Uint32Array {
  let ids = idsOfList.get(list);
  if (ids === undefined) {
    ids = new Uint32Array(list.length);
    for (let i = 0; i < list.length; i++) ids[i] = list[i].id;
    idsOfList.set(list, ids);
  }
  return ids;
}

/** Whether `list` holds the messages 0 … n-1 of a chat, in order: then position and id agree. */
export function isWholeChat(list: readonly Message[]): boolean {
  return list.length === 0 || list[list.length - 1].id === list.length - 1;
}
