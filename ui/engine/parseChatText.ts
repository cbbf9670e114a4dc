// The chat text parser of the engine, delivered as plain message objects.
import { engineModule, withUtf8 } from './module';
import { ChatSearchIndex } from './searchText';
import type { DateOrder, Message, MessageType, ParseOptions, ParsedChat } from './types';

const TYPES: readonly MessageType[] = ['system', 'text', 'link', 'image', 'audio', 'video', 'doc'];
const ORDERS: readonly DateOrder[] = ['DMY', 'MDY'];
const utf8 = new TextDecoder('utf-8');

/**
 * Parses a whole chat text: messages in file order, senders in order of first appearance, the detected
 * day/month order. Never fails; a text without headers gives no messages. `options.dateOrder` overrides
 * the detected order for the timestamps.
 */
export function parseChatText(text: string, options: ParseOptions = {}): ParsedChat {
  return parse(text, options, false).chat;
}

/**
 * `parseChatText` plus the chat's search index, built in the same call while the texts are in the
 * engine. The caller owns the index and disposes of it when the chat goes.
 */
export function parseChatTextWithIndex(text: string, options: ParseOptions = {}): { chat: ParsedChat; index: ChatSearchIndex } {
  const { chat, handle } = parse(text, options, true);
  return { chat, index: ChatSearchIndex.fromHandle(handle, chat.messages.length) };
}

function parse(text: string, options: ParseOptions, withIndex: boolean): { chat: ParsedChat; handle: number } {
  const module = engineModule();
  const order = options.dateOrder === undefined ? -1 : options.dateOrder === 'MDY' ? 1 : 0;
  const result = withUtf8(text, (pointer, length) => module._charlario_parse_chat(pointer, length, order, withIndex ? 1 : 0));
  try {
    return { chat: decode(module.HEAPU32, module.HEAP32, module.HEAPF64, module.HEAPU8, result), handle: module.HEAPU32[(result >>> 2) + 9] };
  } finally {
    module._charlario_release_parse(result);
  }
}

/** True when a link (http://, https:// or www. and at least one more character) occurs in `text`. */
export function containsLink(text: string): boolean {
  const module = engineModule();
  return withUtf8(text, (pointer, length) => module._charlario_contains_link(pointer, length)) === 1;
}

// Reads the engine's ParseResult: 32-bit words pointing at the texts, fields and timestamps.
function decode(u32: Uint32Array, i32: Int32Array, f64: Float64Array, u8: Uint8Array, result: number): ParsedChat {
  const h = result >>> 2;
  const messageCount = u32[h];
  const senderCount = u32[h + 1];
  const detectedDateOrder = ORDERS[u32[h + 2]];
  const dateOrderAmbiguous = u32[h + 3] === 1;
  const textsPointer = u32[h + 4];
  const textsBytes = u32[h + 5];
  const fields = u32[h + 6] >>> 2;
  const timestamps = u32[h + 7] >>> 3;
  const senderSpans = u32[h + 8] >>> 2;

  // One decode for all texts; each field is then a cheap slice of it, by UTF-16 start and end.
  const all = utf8.decode(u8.subarray(textsPointer, textsPointer + textsBytes));
  const senders: string[] = new Array(senderCount);
  for (let s = 0; s < senderCount; s++) senders[s] = all.slice(u32[senderSpans + 2 * s], u32[senderSpans + 2 * s + 1]);
  const messages: Message[] = new Array(messageCount);
  for (let i = 0; i < messageCount; i++) {
    const f = fields + 6 * i;
    const senderIndex = i32[f + 1];
    const text = all.slice(i32[f + 2], i32[f + 3]);
    const attachmentStart = i32[f + 4];
    const timestamp = new Date(f64[timestamps + i]);
    const sender = senderIndex < 0 ? '' : senders[senderIndex];
    const type = TYPES[i32[f]];
    // Two literal shapes rather than a spread: the attachment field exists only where there is one.
    messages[i] =
      attachmentStart < 0
        ? { id: i, timestamp, sender, type, text }
        : { id: i, timestamp, sender, type, text, attachmentFileName: all.slice(attachmentStart, i32[f + 5]) };
  }
  return { messages, senders, detectedDateOrder, dateOrderAmbiguous };
}
