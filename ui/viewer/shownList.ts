// A list of shown messages as the filters make it: the messages and their ids side by side, so passes over a
// long list read one typed array instead of touching every message object.
import type { Message, ParsedChat } from '../engine/types';

export interface ShownList {
  /** The ids of the shown messages, ascending (chat order). */
  readonly ids: Uint32Array;
  /** The shown messages: `messages[k].id === ids[k]`. Read only where a message itself is needed. */
  readonly messages: readonly Message[];
  /** The number of messages of the whole chat the list was taken from. */
  readonly chatLength: number;
}

/** Every message of `chat`, with ids 0 … n-1; `messages` is the chat's own list, not a copy. */
export function wholeChatList(chat: Pick<ParsedChat, 'messages'>): ShownList {
  const n = chat.messages.length;
  const ids = new Uint32Array(n);
  for (let i = 0; i < n; i++) ids[i] = i;
  return { ids, messages: chat.messages, chatLength: n };
}

/**
 * Whether `list` holds every message of its chat: ascending distinct ids below `chatLength`, as many as the
 * chat has, can only be 0 … n-1, so positions and ids agree.
 */
export function coversChat(list: ShownList): boolean {
  return list.ids.length === list.chatLength;
}

/** The position in `list` of the message with `id`, or -1. */
export function positionOfId(list: ShownList, id: number): number {
  const { ids } = list;
  let lo = 0;
  let hi = ids.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >>> 1;
    const at = ids[mid];
    if (at === id) return mid;
    if (at < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}
