// The chat text parser of the engine, delivered as message objects that make their text and date on first read.
import { EngineMemoryError, engineModule, withUtf8 } from './module';
import { lazyList } from './lazyList';
import { FIELD, FIELDS_PER_MESSAGE, PARSE_RESULT } from './parseResultLayout';
import { ChatSearchIndex } from './searchText';
import { MESSAGE_TYPES } from './types';
import type { DateOrder, Message, MessageType, ParseOptions, ParsedChat } from './types';

const ORDERS: readonly DateOrder[] = ['DMY', 'MDY'];
const encoder = new TextEncoder();
// A span never starts with a byte-order mark (the parser deletes it), but one must never be dropped either.
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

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
  // The engine takes the copy over and frees it as soon as it has parsed it, so its room serves the results.
  const capacity = raw ? text.length : text.length * 3 + 1;
  const pointer = module._malloc(capacity);
  let length = capacity;
  if (raw) module.HEAPU8.set(text, pointer);
  else length = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + capacity)).written;
  const result = module._charlario_parse_chat(pointer, length, order, withIndex ? 1 : 0, raw ? 1 : 0) >>> 0;
  if (result === 0) throw new EngineMemoryError(capacity);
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

/** What one parse delivers, shared by its messages: they read their text and date from here on first use. */
interface Columns {
  /** Every text of the chat as UTF-8, back to back; spans hold whole characters. */
  readonly bytes: Uint8Array;
  readonly fields: Int32Array;
  /** Milliseconds since the epoch, per message. */
  readonly times: Float64Array;
  readonly senders: readonly string[];
}

/**
 * A delivered message, made when the list is first read at its position. `text` and `timestamp` are made from
 * the chat's columns when first read (most of a long chat's messages never are) and kept, so every read gives
 * the same string and the same Date. They are accessors of the class: a spread copy of a message leaves them
 * out (`toJSON` gives the plain fields).
 */
class ChatMessage implements Message {
  declare readonly attachmentFileName?: string;
  readonly sender: string;
  readonly type: MessageType;
  readonly #columns: Columns;
  #text: string | undefined = undefined;
  #timestamp: Date | undefined = undefined;

  constructor(
    readonly id: number,
    columns: Columns,
  ) {
    this.#columns = columns;
    const f = id * FIELDS_PER_MESSAGE;
    const { fields, senders } = columns;
    const senderIndex = fields[f + FIELD.sender];
    this.sender = senderIndex < 0 ? '' : senders[senderIndex];
    this.type = MESSAGE_TYPES[fields[f + FIELD.type]];
    const attachmentStart = fields[f + FIELD.attachmentStart];
    // The field exists only where there is an attachment, as on every message of the interface.
    if (attachmentStart >= 0) {
      (this as { attachmentFileName?: string }).attachmentFileName = spanText(columns.bytes, attachmentStart, fields[f + FIELD.attachmentEnd]);
    }
  }

  get text(): string {
    if (this.#text === undefined) {
      const { bytes, fields } = this.#columns;
      const f = this.id * FIELDS_PER_MESSAGE;
      this.#text = spanText(bytes, fields[f + FIELD.textStart], fields[f + FIELD.textEnd]);
    }
    return this.#text;
  }

  get timestamp(): Date {
    return (this.#timestamp ??= new Date(this.#columns.times[this.id]));
  }

  /** `timestamp` as milliseconds since the epoch, without making the Date (for comparisons over many messages). */
  get timestampMs(): number {
    return this.#columns.times[this.id];
  }

  toJSON(): Message {
    const { id, timestamp, sender, type, text, attachmentFileName } = this;
    return attachmentFileName === undefined
      ? { id, timestamp, sender, type, text }
      : { id, timestamp, sender, type, text, attachmentFileName };
  }
}

function spanText(bytes: Uint8Array, start: number, end: number): string {
  return start === end ? '' : utf8.decode(bytes.subarray(start, end));
}

// Reads the engine's ParseResult and copies out the few flat arrays the messages read from; the messages
// themselves are made when first read.
function decode(module: ReturnType<typeof engineModule>, result: number): ParsedChat {
  const { HEAPU32: u32, HEAPU8: u8 } = module;
  const h = result >>> 2;
  const messageCount = u32[h + PARSE_RESULT.messageCount];
  const senderCount = u32[h + PARSE_RESULT.senderCount];
  const detectedDateOrder = ORDERS[u32[h + PARSE_RESULT.detectedOrder]];
  const dateOrderAmbiguous = u32[h + PARSE_RESULT.ambiguous] === 1;
  const textsPointer = u32[h + PARSE_RESULT.texts];
  const textsBytes = u32[h + PARSE_RESULT.textsBytes];
  const senderSpans = u32[h + PARSE_RESULT.senderSpans] >>> 2;
  const senderTexts = u32[h + PARSE_RESULT.senderTexts];

  const senders: string[] = new Array(senderCount);
  for (let s = 0; s < senderCount; s++) {
    senders[s] = spanText(u8, senderTexts + u32[senderSpans + 2 * s], senderTexts + u32[senderSpans + 2 * s + 1]);
  }
  const columns: Columns = {
    bytes: u8.slice(textsPointer, textsPointer + textsBytes),
    fields: new Int32Array(u8.buffer, u32[h + PARSE_RESULT.fields], messageCount * FIELDS_PER_MESSAGE).slice(),
    times: new Float64Array(u8.buffer, u32[h + PARSE_RESULT.timestamps], messageCount).slice(),
    senders,
  };
  const { fields } = columns;
  const typeCodes = new Uint8Array(messageCount);
  const senderCodes = new Int32Array(messageCount);
  for (let i = 0, f = 0; i < messageCount; i++, f += FIELDS_PER_MESSAGE) {
    typeCodes[i] = fields[f + FIELD.type];
    senderCodes[i] = fields[f + FIELD.sender];
  }
  const messages = lazyList<Message>(messageCount, (id) => new ChatMessage(id, columns));
  const messageColumns = { timesMs: columns.times, typeCodes, senderCodes };
  return { messages, senders, detectedDateOrder, dateOrderAmbiguous, columns: messageColumns };
}
