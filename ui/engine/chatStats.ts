// A chat's figures, counted by the engine in one pass over the parse's records: no message objects are made.
import { engineModule } from './module';
import type { EngineModule } from './module';
import { MESSAGE_BYTE, MESSAGE_BYTES, MESSAGE_WORD, PARSE_RESULT } from './parseResultLayout';
import { MESSAGE_TYPES } from './types';
import type { ParsedChat } from './types';

/** The figures of one chat. Times are milliseconds since the epoch; calendar fields are local time. */
export interface ChatStats {
  /** Every message, notices included. */
  readonly messageCount: number;
  /** Messages with an attachment, by kind. */
  readonly imageCount: number;
  readonly videoCount: number;
  readonly audioCount: number;
  /** Documents, contact cards among them. */
  readonly docCount: number;
  /** Local calendar days with at least one message. */
  readonly dayCount: number;
  /** Earliest and latest message; 0 when there is none. */
  readonly firstMs: number;
  readonly lastMs: number;
  /** Earliest message of the day with most messages (the earliest such day), and that day's count. */
  readonly busiestDayMs: number;
  readonly busiestDayCount: number;
  /** Messages per sender, by index into `senders`; notices are left out. */
  readonly perSender: Float64Array;
  /** The month of the earliest message as year × 12 + month index (January 0). */
  readonly firstMonth: number;
  /** Messages per month from `firstMonth` to the latest message's month, empty months included. */
  readonly perMonth: Float64Array;
  /** Messages by weekday (Monday 0) and hour: `weekHours[weekday * 24 + hour]`. */
  readonly weekHours: Float64Array;
}

// The block's head, as engine/wasm/stats_exports.cc writes it.
const HEAD = {
  messages: 0,
  images: 1,
  videos: 2,
  audios: 3,
  docs: 4,
  days: 5,
  firstMs: 6,
  lastMs: 7,
  busiestDayMs: 8,
  busiestDayCount: 9,
  firstMonth: 10,
  senderCount: 11,
  monthCount: 12,
} as const;
const HEAD_WORDS = 13;
const WEEK_HOURS = 7 * 24;

/** Where the engine keeps each parsed chat's result. */
const parseResults = new WeakMap<ParsedChat, () => number>();

/** Lets `chatStats` count `chat` where its records lie: `result` gives its parse result (and throws once released). */
export function keepParseResult(chat: ParsedChat, result: () => number): void {
  parseResults.set(chat, result);
}

/**
 * The figures of `chat`, counted by the engine over its records. A chat not parsed by the engine (a plain message
 * list) has its records written into the engine's memory first, in the same layout. Throws `EngineMemoryError`
 * when the engine cannot hold them, and an `Error` for a chat whose engine handle is disposed of.
 */
export function chatStats(chat: ParsedChat): ChatStats {
  const module = engineModule();
  const result = parseResults.get(chat)?.() ?? 0;
  if (result !== 0) {
    const h = result >>> 2;
    const u32 = module.HEAPU32;
    return countRecords(
      module,
      u32[h + PARSE_RESULT.messages],
      u32[h + PARSE_RESULT.messageCount],
      u32[h + PARSE_RESULT.senderCount],
    );
  }
  const count = chat.messages.length;
  const records = module._malloc(count * MESSAGE_BYTES);
  try {
    writeRecords(module, records, chat);
    return countRecords(module, records, count, chat.senders.length);
  } finally {
    module._free(records);
  }
}

function countRecords(module: EngineModule, records: number, count: number, senderCount: number): ChatStats {
  const block = module._charlario_chat_stats(records, count, senderCount) >>> 0;
  if (block === 0) return emptyStats(senderCount);
  try {
    const head = module.HEAPF64.subarray(block >>> 3, (block >>> 3) + HEAD_WORDS);
    const senders = head[HEAD.senderCount];
    const months = head[HEAD.monthCount];
    const words = module.HEAPF64.slice(
      (block >>> 3) + HEAD_WORDS,
      (block >>> 3) + HEAD_WORDS + WEEK_HOURS + senders + months,
    );
    return {
      messageCount: head[HEAD.messages],
      imageCount: head[HEAD.images],
      videoCount: head[HEAD.videos],
      audioCount: head[HEAD.audios],
      docCount: head[HEAD.docs],
      dayCount: head[HEAD.days],
      firstMs: head[HEAD.firstMs],
      lastMs: head[HEAD.lastMs],
      busiestDayMs: head[HEAD.busiestDayMs],
      busiestDayCount: head[HEAD.busiestDayCount],
      firstMonth: head[HEAD.firstMonth],
      weekHours: words.subarray(0, WEEK_HOURS),
      perSender: words.subarray(WEEK_HOURS, WEEK_HOURS + senders),
      perMonth: words.subarray(WEEK_HOURS + senders),
    };
  } finally {
    module._free(block);
  }
}

/** The figures of a chat the engine had no memory to count: none. */
function emptyStats(senderCount: number): ChatStats {
  return {
    messageCount: 0,
    imageCount: 0,
    videoCount: 0,
    audioCount: 0,
    docCount: 0,
    dayCount: 0,
    firstMs: 0,
    lastMs: 0,
    busiestDayMs: 0,
    busiestDayCount: 0,
    firstMonth: 0,
    perSender: new Float64Array(senderCount),
    perMonth: new Float64Array(0),
    weekHours: new Float64Array(WEEK_HOURS),
  };
}

/** The fields the figures read of each message of `chat`, as parser records at `pointer`. */
function writeRecords(module: EngineModule, pointer: number, chat: ParsedChat): void {
  const bytes = module.HEAPU8;
  const words = module.HEAP32;
  const senderIndex = new Map(chat.senders.map((s, i) => [s, i]));
  chat.messages.forEach((m, id) => {
    const b = pointer + id * MESSAGE_BYTES;
    const w = b >>> 2;
    const seconds = Math.floor(m.timestampMs / 1000);
    bytes[b + MESSAGE_BYTE.type] = MESSAGE_TYPES.indexOf(m.type);
    bytes[b + MESSAGE_BYTE.hasAttachment] = m.attachmentFileName === undefined ? 0 : 1;
    words[w + MESSAGE_WORD.sender] = m.sender === '' ? -1 : (senderIndex.get(m.sender) ?? -1);
    words[w + MESSAGE_WORD.timestampLow] = seconds | 0;
    words[w + MESSAGE_WORD.timestampHigh] = Math.floor(seconds / 4294967296);
  });
}
