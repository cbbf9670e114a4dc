// The chat text parser of the engine, delivered as message objects that make their text and date on first read.
import { EngineMemoryError, engineModule, withUtf8 } from './module';
import type { EngineModule } from './module';
import { DeflatedChatText } from './deflatedChatText';
import { EngineChatBytes } from './engineChatBytes';
import { lazyList } from './lazyList';
import { runInSteps } from './engineSteps';
import {
  MESSAGE_BYTE,
  MESSAGE_BYTES,
  MESSAGE_WORD,
  PARSE_REQUEST,
  PARSE_REQUEST_BYTES,
  PARSE_RESULT,
} from './parseResultLayout';
import { MESSAGE_TYPES } from './types';
import type { DateOrder, Message, MessageColumns, MessageType, ParseOptions, ParsedChat } from './types';

const ORDERS: readonly DateOrder[] = ['DMY', 'MDY'];
const encoder = new TextEncoder();
// A span never starts with a byte-order mark (the parser deletes it), but one must never be dropped either.
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

/**
 * A chat text as a string, or as its UTF-8 bytes straight from the archive (malformed sequences read as
 * U+FFFD, as the page's decoder would render them), which spares decoding and encoding it again; bytes
 * already gathered in the engine's memory are read there (the parse works on a copy, as they are kept), and a
 * deflated text is inflated there for each parse, which then writes the chat's texts over it.
 */
export type ChatTextInput = string | Uint8Array | EngineChatBytes | DeflatedChatText;

/**
 * Parses a whole chat text: messages in file order, senders in order of first appearance, the detected
 * day/month order. Never fails on any text; a text without headers gives no messages.
 * `options.dateOrder` overrides the detected order for the timestamps. The chat is copied out of the engine,
 * which keeps nothing (`EngineChat` keeps it there instead, with its search index). Throws `EngineMemoryError`
 * when the text is too large for the engine's memory (the engine stays usable).
 */
export function parseChatText(text: ChatTextInput, options: ParseOptions = {}): ParsedChat {
  const module = engineModule();
  const result = parseInEngine(module, text, options);
  try {
    return deliver(module, result, copiedColumns(module, result));
  } finally {
    module._charlario_release_parse(result);
  }
}

/** Runs the engine's parse in one call; the result is the caller's to release. */
export function parseInEngine(module: EngineModule, text: ChatTextInput, options: ParseOptions): number {
  const placed = text instanceof DeflatedChatText ? handedOver(text.inflate()) : placeText(module, text);
  const result = withRequest(module, placed, options, (request) => module._charlario_parse_chat(request) >>> 0);
  if (result === 0) throw new EngineMemoryError(placed.length);
  return result;
}

/** Bytes of chat text the engine reads in one step of a parse: a few milliseconds of the page's time. */
export const PARSE_STEP_BYTES = 1 << 20;

/**
 * `parseInEngine` in steps, the page having its turn between them (see `runInSteps`); a deflated text is
 * inflated in steps too. Once `signal` is aborted the parse stops at the next turn, frees all it holds, and the
 * promise rejects with the signal's reason.
 */
export async function parseInEngineInSteps(
  module: EngineModule,
  text: ChatTextInput,
  options: ParseOptions,
  signal?: AbortSignal,
): Promise<number> {
  const placed =
    text instanceof DeflatedChatText ? handedOver(await text.inflateInSteps(signal)) : placeText(module, text);
  const parse = withRequest(module, placed, options, (request) => module._charlario_parse_start(request) >>> 0);
  if (parse === 0) throw new EngineMemoryError(placed.length);
  try {
    await runInSteps(() => module._charlario_parse_step(parse, PARSE_STEP_BYTES) === 1, signal);
  } catch (error) {
    module._charlario_parse_cancel(parse);
    throw error;
  }
  const result = module._charlario_parse_finish(parse) >>> 0;
  if (result === 0) throw new EngineMemoryError(placed.length);
  return result;
}

/** A chat text where the engine's parse reads it, and what the parse is to do with its block. */
interface PlacedText {
  pointer: number;
  /** Bytes to parse. */
  length: number;
  /** Whether the bytes may be malformed UTF-8. */
  checkUtf8: boolean;
  /** Whether the parse takes the block over (and frees it, also when it fails). */
  takeText: boolean;
}

/**
 * An inflated text, handed over as it lies: the parse writes the chat's texts over it, so the text is never held
 * twice.
 */
function handedOver(bytes: EngineChatBytes): PlacedText {
  const length = bytes.length;
  return { pointer: bytes.handOver(), length, checkUtf8: true, takeText: true };
}

/** Puts `text` where the engine's parse reads it. */
function placeText(module: EngineModule, text: Exclude<ChatTextInput, DeflatedChatText>): PlacedText {
  if (text instanceof EngineChatBytes) {
    // A text kept in the engine is parsed from a copy: the parse writes the chat's texts over what it reads.
    return { pointer: text.pointer, length: text.length, checkUtf8: true, takeText: false };
  }
  // The engine takes the copy over and frees it as soon as it has parsed it, so its room serves the results.
  const raw = typeof text !== 'string';
  const size = raw ? text.length : text.length * 3 + 1;
  const pointer = module._malloc(size);
  let length = size;
  if (raw) module.HEAPU8.set(text, pointer);
  else length = encoder.encodeInto(text, module.HEAPU8.subarray(pointer, pointer + size)).written;
  return { pointer, length, checkUtf8: raw, takeText: true };
}

/** Calls `run` with a parse request for `placed`; a block the parse was to take over is freed if it is never asked. */
function withRequest(
  module: EngineModule,
  placed: PlacedText,
  options: ParseOptions,
  run: (request: number) => number,
): number {
  let request = 0;
  try {
    request = module._malloc(PARSE_REQUEST_BYTES);
  } catch (error) {
    if (placed.takeText) module._free(placed.pointer);
    throw error;
  }
  try {
    const words = request >>> 2;
    module.HEAPU32[words + PARSE_REQUEST.text] = placed.pointer;
    module.HEAPU32[words + PARSE_REQUEST.length] = placed.length;
    module.HEAP32[words + PARSE_REQUEST.dateOrder] =
      options.dateOrder === undefined ? -1 : options.dateOrder === 'MDY' ? 1 : 0;
    module.HEAPU32[words + PARSE_REQUEST.checkUtf8] = placed.checkUtf8 ? 1 : 0;
    module.HEAPU32[words + PARSE_REQUEST.takeText] = placed.takeText ? 1 : 0;
    return run(request);
  } finally {
    module._free(request);
  }
}

/** True when a link (http://, https:// or www. and at least one more character) occurs in `text`. */
export function containsLink(text: string): boolean {
  const module = engineModule();
  return withUtf8(text, (pointer, length) => module._charlario_contains_link(pointer, length)) === 1;
}

/** What one parse delivers, shared by its messages: they read their fields, text and date from here. */
export interface Columns {
  readonly senders: readonly string[];
  /** Byte `k` (see `MESSAGE_BYTE`) of the record of message `id`. */
  byte(id: number, k: number): number;
  /** Word `k` (see `MESSAGE_WORD`) of the record of message `id`, signed. */
  word(id: number, k: number): number;
  /** The time of message `id` in milliseconds since the epoch. */
  timeAt(id: number): number;
  /** The index in `MESSAGE_TYPES` of the type of message `id`. */
  typeAt(id: number): number;
  /** See `MessageColumns.readTimesAndTypes`. */
  readTimesAndTypes: MessageColumns['readTimesAndTypes'];
  /** The index in the senders of the sender of message `id`, -1 for none. */
  senderAt(id: number): number;
  /** See `MessageColumns.idsWhere`. */
  idsWhere: MessageColumns['idsWhere'];
  /** The text between two byte offsets of the text block (spans hold whole characters). */
  text(start: number, end: number): string;
}

const MESSAGE_WORDS = MESSAGE_BYTES / 4;

/** The parse result's records and texts, copied out before the result is released. */
function copiedColumns(module: EngineModule, result: number): Columns {
  const { u8, messageCount, textsPointer, textsBytes, recordsPointer } = header(module, result);
  const bytes = u8.slice(textsPointer, textsPointer + textsBytes);
  const records = u8.slice(recordsPointer, recordsPointer + messageCount * MESSAGE_BYTES);
  const words = new Int32Array(records.buffer);
  return {
    senders: sendersOf(module, result),
    byte: (id, k) => records[id * MESSAGE_BYTES + k],
    word: (id, k) => words[id * MESSAGE_WORDS + k],
    timeAt: (id) => timeOfRecord(words, id * MESSAGE_WORDS),
    typeAt: (id) => records[id * MESSAGE_BYTES + MESSAGE_BYTE.type],
    readTimesAndTypes: (ids, from, to, times, types) =>
      readTimesAndTypes(records, words, 0, ids, from, to, times, types),
    senderAt: (id) => words[id * MESSAGE_WORDS + MESSAGE_WORD.sender],
    idsWhere: (sender, type, from, to) => idsWhere(records, words, 0, messageCount, sender, type, from, to),
    text: (start, end) => spanText(bytes, start, end),
  };
}

/**
 * The parse result read where it lies in the engine's memory, until `release`; after it, every read throws (the
 * chat's owner has let it go, so whoever still reads it holds a chat it should not). A growing memory replaces the
 * module's views and leaves the old ones detached (empty), so a view is fetched again only then: the module object
 * is large, and reading a view off it for each of a million records cost more than the reads themselves.
 */
export function engineColumns(module: EngineModule, result: number): Columns & { release(): void } {
  const { messageCount, textsPointer, recordsPointer } = header(module, result);
  const recordWords = recordsPointer >>> 2;
  let live = true;
  let heapBytes = module.HEAPU8;
  let heapWords = module.HEAP32;
  const bytes = () => {
    if (!live) throw new Error(DISPOSED);
    return heapBytes.length !== 0 ? heapBytes : (heapBytes = module.HEAPU8);
  };
  const words = () => {
    if (!live) throw new Error(DISPOSED);
    return heapWords.length !== 0 ? heapWords : (heapWords = module.HEAP32);
  };
  return {
    senders: sendersOf(module, result),
    byte: (id, k) => bytes()[recordsPointer + id * MESSAGE_BYTES + k],
    word: (id, k) => words()[recordWords + id * MESSAGE_WORDS + k],
    timeAt: (id) => timeOfRecord(words(), recordWords + id * MESSAGE_WORDS),
    typeAt: (id) => bytes()[recordsPointer + id * MESSAGE_BYTES + MESSAGE_BYTE.type],
    readTimesAndTypes: (ids, from, to, times, types) =>
      readTimesAndTypes(bytes(), words(), recordsPointer, ids, from, to, times, types),
    senderAt: (id) => words()[recordWords + id * MESSAGE_WORDS + MESSAGE_WORD.sender],
    idsWhere: (sender, type, from, to) =>
      idsWhere(bytes(), words(), recordsPointer, messageCount, sender, type, from, to),
    text: (start, end) => spanText(bytes(), textsPointer + start, textsPointer + end),
    release: () => {
      live = false;
    },
  };
}

/** What a read of a chat after its owner disposed of it throws. */
export const DISPOSED = 'chat read after dispose: its engine handle is released';

function header(module: EngineModule, result: number) {
  const { HEAPU32: u32, HEAPU8: u8 } = module;
  const h = result >>> 2;
  return {
    u8,
    messageCount: u32[h + PARSE_RESULT.messageCount],
    textsPointer: u32[h + PARSE_RESULT.texts],
    textsBytes: u32[h + PARSE_RESULT.textsBytes],
    recordsPointer: u32[h + PARSE_RESULT.messages],
  };
}

/** The time of the record at word `w` of `words`, in milliseconds (from its 64-bit seconds). */
function timeOfRecord(words: Int32Array, w: number): number {
  return (words[w + MESSAGE_WORD.timestampHigh] * 4294967296 + (words[w + MESSAGE_WORD.timestampLow] >>> 0)) * 1000;
}

/** `MessageColumns.readTimesAndTypes` of the records from byte `start` of `bytes` (and `words`, the same memory). */
function readTimesAndTypes(
  bytes: Uint8Array,
  words: Int32Array,
  start: number,
  ids: Uint32Array,
  from: number,
  to: number,
  times: Float64Array,
  types: Uint8Array,
): void {
  const firstWord = start >>> 2;
  for (let i = from; i < to; i++) {
    const id = ids[i];
    times[i - from] = timeOfRecord(words, firstWord + id * MESSAGE_WORDS);
    types[i - from] = bytes[start + id * MESSAGE_BYTES + MESSAGE_BYTE.type];
  }
}

/** `MessageColumns.idsWhere` over `count` records from byte `start` of `bytes` (and `words`, the same memory). */
function idsWhere(
  bytes: Uint8Array,
  words: Int32Array,
  start: number,
  count: number,
  sender: number | undefined,
  type: number | undefined,
  from: number,
  to: number,
): Uint32Array {
  const ids = new Uint32Array(count);
  const anyTime = from === -Infinity && to === Infinity;
  let n = 0;
  for (let i = 0, b = start, w = start >>> 2; i < count; i++, b += MESSAGE_BYTES, w += MESSAGE_WORDS) {
    if (sender !== undefined && words[w + MESSAGE_WORD.sender] !== sender) continue;
    if (type !== undefined && bytes[b + MESSAGE_BYTE.type] !== type) continue;
    if (!anyTime) {
      const t = timeOfRecord(words, w);
      if (t < from || t > to) continue;
    }
    ids[n++] = i;
  }
  return ids.slice(0, n);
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
    const senderIndex = columns.senderAt(id);
    this.sender = senderIndex < 0 ? '' : columns.senders[senderIndex];
    this.type = MESSAGE_TYPES[columns.typeAt(id)];
    // The field exists only where there is an attachment, as on every message of the interface.
    if (columns.byte(id, MESSAGE_BYTE.hasAttachment) !== 0) {
      const start = columns.word(id, MESSAGE_WORD.attachmentOffset);
      (this as { attachmentFileName?: string }).attachmentFileName = columns.text(
        start,
        start + columns.word(id, MESSAGE_WORD.attachmentLength),
      );
    }
  }

  get text(): string {
    if (this.#text === undefined) {
      const columns = this.#columns;
      const start = columns.word(this.id, MESSAGE_WORD.textOffset);
      this.#text = columns.text(start, start + columns.word(this.id, MESSAGE_WORD.textLength));
    }
    return this.#text;
  }

  get timestamp(): Date {
    return (this.#timestamp ??= new Date(this.#columns.timeAt(this.id)));
  }

  /** `timestamp` as milliseconds since the epoch, without making the Date (for comparisons over many messages). */
  get timestampMs(): number {
    return this.#timestamp === undefined ? this.#columns.timeAt(this.id) : this.#timestamp.getTime();
  }

  toJSON(): Omit<Message, 'timestampMs'> {
    const { id, timestamp, sender, type, text, attachmentFileName } = this;
    return attachmentFileName === undefined
      ? { id, timestamp, sender, type, text }
      : { id, timestamp, sender, type, text, attachmentFileName };
  }
}

function spanText(bytes: Uint8Array, start: number, end: number): string {
  return start === end ? '' : utf8.decode(bytes.subarray(start, end));
}

// The chat of a parse result: its figures, the numbers passes over the whole chat read, and messages made when
// first read.
export function deliver(module: EngineModule, result: number, columns: Columns): ParsedChat {
  const u32 = module.HEAPU32;
  const h = result >>> 2;
  const messageCount = u32[h + PARSE_RESULT.messageCount];
  const detectedDateOrder = ORDERS[u32[h + PARSE_RESULT.detectedOrder]];
  const dateOrderAmbiguous = u32[h + PARSE_RESULT.ambiguous] === 1;
  const messages = lazyList<Message>(messageCount, (id) => new ChatMessage(id, columns));
  const { timeAt, typeAt, readTimesAndTypes, idsWhere } = columns;
  const messageColumns: MessageColumns = { timeAt, typeAt, readTimesAndTypes, idsWhere };
  return { messages, senders: columns.senders, detectedDateOrder, dateOrderAmbiguous, columns: messageColumns };
}
