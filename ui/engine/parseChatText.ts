// The chat text parser of the engine, delivered as message objects that make their text and date on first read.
import { EngineMemoryError, engineModule, withUtf8 } from './module';
import type { EngineModule } from './module';
import { DeflatedChatText } from './deflatedChatText';
import { EngineChatBytes } from './engineChatBytes';
import { lazyList } from './lazyList';
import { FIELD, FIELDS_PER_MESSAGE, PARSE_RESULT } from './parseResultLayout';
import { ChatSearchIndex } from './searchText';
import { MESSAGE_TYPES } from './types';
import type { DateOrder, Message, MessageType, ParseOptions, ParsedChat } from './types';

const ORDERS: readonly DateOrder[] = ['DMY', 'MDY'];
// What the engine's parse does about the search index: nothing, or keep what a later build needs.
const NO_SEARCH_INDEX = 0;
const SEARCH_INDEX_LATER = 2;
const encoder = new TextEncoder();
// A span never starts with a byte-order mark (the parser deletes it), but one must never be dropped either.
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

/**
 * A chat text as a string, or as its UTF-8 bytes straight from the archive (malformed sequences read as
 * U+FFFD, as the page's decoder would render them), which spares decoding and encoding it again; bytes
 * already gathered in the engine's memory are read where they are, and a deflated text is inflated there
 * for the parse and freed again as soon as the parse is done.
 */
export type ChatTextInput = string | Uint8Array | EngineChatBytes | DeflatedChatText;

/**
 * Parses a whole chat text: messages in file order, senders in order of first appearance, the detected
 * day/month order. Never fails on any text; a text without headers gives no messages.
 * `options.dateOrder` overrides the detected order for the timestamps. Throws `EngineMemoryError` when
 * the text is too large for the engine's memory (the engine stays usable).
 */
export function parseChatText(text: ChatTextInput, options: ParseOptions = {}): ParsedChat {
  return parse(text, options);
}

/**
 * `parseChatText` plus the chat's search index, built by the engine from the texts it holds: when the index is
 * prepared or first searched, so a long chat is shown first. The caller owns the index and disposes of it when
 * the chat goes. The messages read their texts from the engine's memory until then (no copy of a long chat's
 * texts is made), and empty texts after.
 */
export function parseChatTextWithIndex(text: ChatTextInput, options: ParseOptions = {}): { chat: ParsedChat; index: ChatSearchIndex } {
  const module = engineModule();
  const result = parseInEngine(module, text, options, SEARCH_INDEX_LATER);
  // The chat keeps its text's bytes as long as its texts, so it can be parsed again from them.
  if (text instanceof EngineChatBytes) text.retain();
  let columns: ReturnType<typeof engineColumns> | undefined;
  const release = () => {
    columns?.release();
    module._charlario_release_parse(result);
    if (text instanceof EngineChatBytes) text.release();
  };
  // The index owns the result from here, so a failure to deliver releases it.
  const messageCount = module.HEAPU32[(result >>> 2) + PARSE_RESULT.messageCount];
  const index = ChatSearchIndex.deferred(() => module._charlario_build_search_index(result) >>> 0, messageCount, release);
  try {
    columns = engineColumns(module, result);
    return { chat: deliver(module, result, columns), index };
  } catch (error) {
    index.dispose();
    throw error;
  }
}

function parse(text: ChatTextInput, options: ParseOptions): ParsedChat {
  const module = engineModule();
  const result = parseInEngine(module, text, options, NO_SEARCH_INDEX);
  try {
    return deliver(module, result, copiedColumns(module, result));
  } finally {
    module._charlario_release_parse(result);
  }
}

/** Runs the engine's parse; the result is the caller's to release. */
function parseInEngine(module: EngineModule, text: ChatTextInput, options: ParseOptions, searchIndex: number): number {
  const order = options.dateOrder === undefined ? -1 : options.dateOrder === 'MDY' ? 1 : 0;
  const call = (pointer: number, length: number, checkUtf8: boolean, takeInput: boolean) =>
    module._charlario_parse_chat(pointer, length, order, searchIndex, checkUtf8 ? 1 : 0, takeInput ? 1 : 0) >>> 0;
  let result: number;
  let size: number;
  if (text instanceof EngineChatBytes) {
    size = text.length;
    result = call(text.pointer, size, true, false);
  } else if (text instanceof DeflatedChatText) {
    const bytes = text.inflate();
    size = bytes.length;
    try {
      result = call(bytes.pointer, size, true, false);
    } finally {
      // Before the search index is built, which then takes the room back.
      bytes.release();
    }
  } else {
    // The engine takes the copy over and frees it as soon as it has parsed it, so its room serves the results.
    const raw = typeof text !== 'string';
    size = raw ? text.length : text.length * 3 + 1;
    const pointer = module._malloc(size);
    let length = size;
    if (raw) module.HEAPU8.set(text, pointer);
    else length = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + size)).written;
    result = call(pointer, length, raw, true);
  }
  if (result === 0) throw new EngineMemoryError(size);
  return result;
}

/** True when a link (http://, https:// or www. and at least one more character) occurs in `text`. */
export function containsLink(text: string): boolean {
  const module = engineModule();
  return withUtf8(text, (pointer, length) => module._charlario_contains_link(pointer, length)) === 1;
}

/** What one parse delivers, shared by its messages: they read their fields, text and date from here. */
interface Columns {
  /** Milliseconds since the epoch, per message. */
  readonly times: Float64Array;
  readonly senders: readonly string[];
  /** Field `k` (see `FIELD`) of message `id`. */
  field(id: number, k: number): number;
  /** The text between two byte offsets of the text block (spans hold whole characters). */
  text(start: number, end: number): string;
}

/** The parse result's numbers, copied out before the result is released. */
function copiedColumns(module: EngineModule, result: number): Columns {
  const { u8, h, messageCount, textsPointer, textsBytes } = header(module, result);
  const bytes = u8.slice(textsPointer, textsPointer + textsBytes);
  const fields = new Int32Array(u8.buffer, module.HEAPU32[h + PARSE_RESULT.fields], messageCount * FIELDS_PER_MESSAGE).slice();
  return {
    times: copiedTimes(module, result),
    senders: sendersOf(module, result),
    field: (id, k) => fields[id * FIELDS_PER_MESSAGE + k],
    text: (start, end) => spanText(bytes, start, end),
  };
}

/**
 * The parse result read where it lies in the engine's memory, through the module's current views (a
 * growing memory replaces them), until `release`; after it, texts read as empty.
 */
function engineColumns(module: EngineModule, result: number): Columns & { release(): void } {
  const { h, textsPointer } = header(module, result);
  const fieldWords = module.HEAPU32[h + PARSE_RESULT.fields] >>> 2;
  let live = true;
  return {
    times: copiedTimes(module, result),
    senders: sendersOf(module, result),
    field: (id, k) => module.HEAP32[fieldWords + id * FIELDS_PER_MESSAGE + k],
    text: (start, end) => (live ? spanText(module.HEAPU8, textsPointer + start, textsPointer + end) : ''),
    release: () => {
      live = false;
    },
  };
}

function header(module: EngineModule, result: number) {
  const { HEAPU32: u32, HEAPU8: u8 } = module;
  const h = result >>> 2;
  return {
    u8,
    h,
    messageCount: u32[h + PARSE_RESULT.messageCount],
    textsPointer: u32[h + PARSE_RESULT.texts],
    textsBytes: u32[h + PARSE_RESULT.textsBytes],
  };
}

function copiedTimes(module: EngineModule, result: number): Float64Array {
  const { u8, h, messageCount } = header(module, result);
  return new Float64Array(u8.buffer, module.HEAPU32[h + PARSE_RESULT.timestamps], messageCount).slice();
}

function sendersOf(module: EngineModule, result: number): string[] {
  const { HEAPU32: u32, HEAPU8: u8 } = module;
  const h = result >>> 2;
  const senderSpans = u32[h + PARSE_RESULT.senderSpans] >>> 2;
  const senderTexts = u32[h + PARSE_RESULT.senderTexts];
  return Array.from({ length: u32[h + PARSE_RESULT.senderCount] }, (_, s) =>
    spanText(u8, senderTexts + u32[senderSpans + 2 * s], senderTexts + u32[senderSpans + 2 * s + 1]),
  );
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
    const senderIndex = columns.field(id, FIELD.sender);
    this.sender = senderIndex < 0 ? '' : columns.senders[senderIndex];
    this.type = MESSAGE_TYPES[columns.field(id, FIELD.type)];
    const attachmentStart = columns.field(id, FIELD.attachmentStart);
    // The field exists only where there is an attachment, as on every message of the interface.
    if (attachmentStart >= 0) {
      (this as { attachmentFileName?: string }).attachmentFileName = columns.text(attachmentStart, columns.field(id, FIELD.attachmentEnd));
    }
  }

  get text(): string {
    if (this.#text === undefined) {
      const columns = this.#columns;
      this.#text = columns.text(columns.field(this.id, FIELD.textStart), columns.field(this.id, FIELD.textEnd));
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

// The chat of a parse result: its figures, the numbers filters read, and messages made when first read.
function deliver(module: EngineModule, result: number, columns: Columns): ParsedChat {
  const u32 = module.HEAPU32;
  const h = result >>> 2;
  const messageCount = u32[h + PARSE_RESULT.messageCount];
  const detectedDateOrder = ORDERS[u32[h + PARSE_RESULT.detectedOrder]];
  const dateOrderAmbiguous = u32[h + PARSE_RESULT.ambiguous] === 1;
  const fields = new Int32Array(module.HEAPU8.buffer, u32[h + PARSE_RESULT.fields], messageCount * FIELDS_PER_MESSAGE);
  const typeCodes = new Uint8Array(messageCount);
  const senderCodes = new Int32Array(messageCount);
  for (let i = 0, f = 0; i < messageCount; i++, f += FIELDS_PER_MESSAGE) {
    typeCodes[i] = fields[f + FIELD.type];
    senderCodes[i] = fields[f + FIELD.sender];
  }
  const messages = lazyList<Message>(messageCount, (id) => new ChatMessage(id, columns));
  const messageColumns = { timesMs: columns.times, typeCodes, senderCodes };
  return { messages, senders: columns.senders, detectedDateOrder, dateOrderAmbiguous, columns: messageColumns };
}
