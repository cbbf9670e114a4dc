// Where the engine's parse result keeps each figure: 32-bit word positions of its ParseResult header and
// of each message record (engine/wasm/chat_parser_exports.cc pins the same offsets with static_asserts).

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
