// The chat text parser of the engine, delivered as plain message objects.
import { EngineMemoryError, engineModule, withBytes, withUtf8 } from './module';
import { FIELD, FIELDS_PER_MESSAGE, PARSE_RESULT } from './parseResultLayout';
import { ChatSearchIndex } from './searchText';
import type { DateOrder, Message, MessageType, ParseOptions, ParsedChat } from './types';

const TYPES: readonly MessageType[] = ['system', 'text', 'link', 'image', 'audio', 'video', 'doc'];
const ORDERS: readonly DateOrder[] = ['DMY', 'MDY'];
const utf8 = new TextDecoder('utf-8');

/**
 * A chat text as a string, or as its UTF-8 bytes straight from the archive (malformed sequences read as
 * U+FFFD, as the page's decoder would render them), which spares decoding and encoding it again.
 */
export type ChatTextInput = string | Uint8Array;

/**
 * Parses a whole chat text: messages in file order, senders in order of first appearance, the detected
 * day/month order. Never fails on any text; a text without headers gives no messages.
 * `options.dateOrder` overrides the detected order for the timestamps. Throws `EngineMemoryError` when
 * the text is too large for the engine's memory (the engine stays usable).
 */
export function parseChatText(text: ChatTextInput, options: ParseOptions = {}): ParsedChat {
  return parse(text, options, false).chat;
}

/**
 * `parseChatText` plus the chat's search index, built in the same call while the texts are in the
 * engine. The caller owns the index and disposes of it when the chat goes.
 */
export function parseChatTextWithIndex(text: ChatTextInput, options: ParseOptions = {}): { chat: ParsedChat; index: ChatSearchIndex } {
  const { chat, handle } = parse(text, options, true);
  return { chat, index: ChatSearchIndex.fromHandle(handle, chat.messages.length) };
}

function parse(text: ChatTextInput, options: ParseOptions, withIndex: boolean): { chat: ParsedChat; handle: number } {
  const module = engineModule();
  const order = options.dateOrder === undefined ? -1 : options.dateOrder === 'MDY' ? 1 : 0;
  const raw = typeof text !== 'string';
  const call = (pointer: number, length: number) =>
    module._charlario_parse_chat(pointer, length, order, withIndex ? 1 : 0, raw ? 1 : 0) >>> 0;
  const result = raw ? withBytes(text, call) : withUtf8(text, call);
  if (result === 0) throw new EngineMemoryError(raw ? text.length : text.length * 3);
  try {
    return { chat: decode(module, result), handle: module.HEAPU32[(result >>> 2) + PARSE_RESULT.searchIndex] };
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
function decode(module: ReturnType<typeof engineModule>, result: number): ParsedChat {
  const { HEAPU32: u32, HEAP32: i32, HEAPF64: f64, HEAPU8: u8 } = module;
  const h = result >>> 2;
  const messageCount = u32[h + PARSE_RESULT.messageCount];
  const senderCount = u32[h + PARSE_RESULT.senderCount];
  const detectedDateOrder = ORDERS[u32[h + PARSE_RESULT.detectedOrder]];
  const dateOrderAmbiguous = u32[h + PARSE_RESULT.ambiguous] === 1;
  const textsPointer = u32[h + PARSE_RESULT.texts];
  const textsBytes = u32[h + PARSE_RESULT.textsBytes];
  const fields = u32[h + PARSE_RESULT.fields] >>> 2;
  const timestamps = u32[h + PARSE_RESULT.timestamps] >>> 3;
  const senderSpans = u32[h + PARSE_RESULT.senderSpans] >>> 2;

  // One decode for all texts; each field is then a cheap slice of it, by UTF-16 start and end.
  const all = utf8.decode(u8.subarray(textsPointer, textsPointer + textsBytes));
  const senders: string[] = new Array(senderCount);
  for (let s = 0; s < senderCount; s++) senders[s] = all.slice(u32[senderSpans + 2 * s], u32[senderSpans + 2 * s + 1]);
  const messages: Message[] = new Array(messageCount);
  for (let i = 0; i < messageCount; i++) {
    const f = fields + FIELDS_PER_MESSAGE * i;
    const senderIndex = i32[f + FIELD.sender];
    const text = all.slice(i32[f + FIELD.textStart], i32[f + FIELD.textEnd]);
    const attachmentStart = i32[f + FIELD.attachmentStart];
    const timestamp = new Date(f64[timestamps + i]);
    const sender = senderIndex < 0 ? '' : senders[senderIndex];
    const type = TYPES[i32[f + FIELD.type]];
    // Two literal shapes rather than a spread: the attachment field exists only where there is one.
    messages[i] =
      attachmentStart < 0
        ? { id: i, timestamp, sender, type, text }
        : { id: i, timestamp, sender, type, text, attachmentFileName: all.slice(attachmentStart, i32[f + FIELD.attachmentEnd]) };
  }
  return { messages, senders, detectedDateOrder, dateOrderAmbiguous };
}
