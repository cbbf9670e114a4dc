// Every link of a chat's texts, newest first: the texts that can hold one (messages of type "link" and the
// captions of attachments) go to the engine's link splitter in one call.
import { splitAllLinks } from '../../engine';
import { MESSAGE_TYPES } from '../../engine/types';
import type { ParsedChat } from '../../engine/types';

export interface ChatLink {
  /** The message that holds it. */
  readonly id: number;
  /** The link as written. */
  readonly value: string;
  /** Where it leads: a link written without a scheme ("www.…") opens over https. */
  readonly target: string;
}

/** The links of `chat` from the newest message to the oldest; a message's own links keep their order. */
export function chatLinks(chat: ParsedChat, attachmentIds: readonly Uint32Array[]): ChatLink[] {
  const { columns } = chat;
  const ids: number[] = [...columns.idsWhere(undefined, MESSAGE_TYPES.indexOf('link'), -Infinity, Infinity)];
  for (const list of attachmentIds) for (const id of list) if (chat.messages[id].text !== '') ids.push(id);
  ids.sort((a, b) => columns.timeAt(b) - columns.timeAt(a) || b - a);
  const segments = splitAllLinks(ids.map((id) => chat.messages[id].text));
  const links: ChatLink[] = [];
  ids.forEach((id, i) => {
    for (const segment of segments[i]) {
      if (!segment.url) continue;
      const target = /^https?:\/\//i.test(segment.value) ? segment.value : `https://${segment.value}`;
      links.push({ id, value: segment.value, target });
    }
  });
  return links;
}
