// Open chats for search tests, made from message tables with the engine's search index.
import { ChatSearchIndex, chatTextSource } from '../../engine';
import { plainChat } from '../../engine/plainChat';
import type { Message, MessageType } from '../../engine/types';
import type { ChatRecord } from '../../import/chatLibrary';
import { emptyMediaMap } from '../../import/archiveMedia';

/** [sender ("" for a system notice), text, attachment name?] */
export type MessageRow = readonly [sender: string, text: string, attachment?: string];

let ids = 0;

/** A chat titled `title` holding `rows` in order, dated 5 March 2024 onwards, one minute apart. */
export function chatRecord(title: string, rows: readonly MessageRow[]): ChatRecord {
  const messages: Message[] = rows.map(([sender, text, attachment], id) => {
    const type: MessageType = sender === '' ? 'system' : attachment !== undefined ? 'doc' : 'text';
    const timestamp = new Date(2024, 2, 5, 10, id);
    const base = { id, timestamp, timestampMs: timestamp.getTime(), sender, type, text };
    return attachment === undefined ? base : { ...base, attachmentFileName: attachment };
  });
  const senders = [...new Set(messages.map((m) => m.sender).filter((s) => s !== ''))];
  const parsed = plainChat(messages, { senders });
  const searchIndex = ChatSearchIndex.build(messages);
  return {
    id: `chat-${++ids}`,
    fileName: `${title}.zip`,
    txtFileName: `Chat de WhatsApp con ${title}.txt`,
    title,
    chatText: chatTextSource(''),
    parsed,
    searchIndex,
    handle: { parsed, searchIndex, dispose: () => searchIndex.dispose() },
    mediaMap: emptyMediaMap(),
    dateOrder: 'DMY',
    file: new File([], `${title}.zip`),
    cloud: null,
  };
}
