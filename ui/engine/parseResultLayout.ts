// Where the engine's parse request and result keep each figure: 32-bit word positions of the ParseRequest the page
// writes, of the ParseResult header it reads and of each message record (engine/wasm/chat_parser_exports.cc pins
// the same offsets with static_asserts).

/** Word index of each field of the request the page writes for a parse. */
export const PARSE_REQUEST = {
  /** Address of the text block (from malloc). */
  text: 0,
  /** Its bytes to parse. */
  length: 1,
  /** -1 the detected order, 0 DMY, 1 MDY (a signed word). */
  dateOrder: 2,
  /** 1: the bytes may be anything (malformed UTF-8 reads as U+FFFD); 0: valid UTF-8. */
  checkUtf8: 3,
  /** 1: the parse takes the block over, also when it fails; 0: it stays the page's, unchanged. */
  takeText: 4,
} as const;

/** Bytes of a parse request. */
export const PARSE_REQUEST_BYTES = 5 * 4;

/** Word index of each header field, from the header's address divided by 4. */
export const PARSE_RESULT = {
  messageCount: 0,
  senderCount: 1,
  detectedOrder: 2,
  ambiguous: 3,
  texts: 4,
  textsBytes: 5,
  messages: 6,
  senderSpans: 7,
  /** The chat's search index, 0 until asked for. */
  searchIndex: 8,
  senderTexts: 9,
} as const;

/** Bytes per message record; the records lie back to back. */
export const MESSAGE_BYTES = 32;

/** Byte offsets in a message record of its one-byte fields. */
export const MESSAGE_BYTE = {
  type: 0,
  /** 1 when the attachment span is meaningful. */
  hasAttachment: 1,
} as const;

/** Word offsets in a message record of its 32-bit fields (byte offsets of the text block for the spans). */
export const MESSAGE_WORD = {
  /** Index into the senders, 0xFFFFFFFF (-1 as a signed word) for none. */
  sender: 1,
  /** Seconds since the epoch, a signed 64-bit number: low word, then high word. */
  timestampLow: 2,
  timestampHigh: 3,
  textOffset: 4,
  textLength: 5,
  attachmentOffset: 6,
  attachmentLength: 7,
} as const;
