// Where the engine's parse result keeps each figure: 32-bit word positions of its ParseResult header
// (engine/wasm/chat_parser_exports.cc pins the same offsets with static_asserts) and of each message's fields.

/** Word index of each header field, from the header's address divided by 4. */
export const PARSE_RESULT = {
  messageCount: 0,
  senderCount: 1,
  detectedOrder: 2,
  ambiguous: 3,
  texts: 4,
  textsBytes: 5,
  fields: 6,
  timestamps: 7,
  senderSpans: 8,
  searchIndex: 9,
  senderTexts: 10,
} as const;

/** Words per message in the fields array, and what each holds (byte offsets in the UTF-8 text block). */
export const FIELDS_PER_MESSAGE = 6;
export const FIELD = {
  type: 0,
  /** Index into the senders, -1 for "system". */
  sender: 1,
  textStart: 2,
  textEnd: 3,
  /** -1 when the message has no attachment. */
  attachmentStart: 4,
  attachmentEnd: 5,
} as const;
