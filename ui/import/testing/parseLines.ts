// A parser for tests that need no engine: one message per line "Sender: text", with a plain search index.
import { plainChat } from '../../engine/plainChat';
import type { Message, ParsedChat } from '../../engine/types';
import type { ChatHandle } from '../chatLibrary';
import { plainChatHandle } from './plainSearchIndex';

/** One message per line "Sender: text"; an empty text gives no messages. */
export function parseLines(text: string): ChatHandle {
  const lines = text === '' ? [] : text.split('\n');
  const messages: Message[] = lines.map((line, id) => {
    const [sender, body] = line.split(': ');
    const timestamp = new Date(2024, 2, 14);
    return { id, timestamp, timestampMs: timestamp.getTime(), sender, type: 'text', text: body ?? '' };
  });
  const parsed: ParsedChat = plainChat(messages, { senders: [...new Set(messages.map((message) => message.sender))] });
  return plainChatHandle(parsed);
}
