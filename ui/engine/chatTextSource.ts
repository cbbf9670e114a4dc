// A chat's text as its record keeps it: the bytes of its archive entry (deflated, or stored as they are), decoded
// or parsed by the engine whenever asked. The bytes live in the page's memory, so nothing needs releasing.
import { DeflatedChatText } from './deflatedChatText';
import { EngineChat } from './engineChat';
import type { ChatHitList } from './searchText';
import type { DateOrder, ParsedChat } from './types';

/**
 * Largest chat text opened, in bytes: 512 MiB. The engine addresses 4 GiB. In the desktop app's web view a 500 MiB
 * text of ordinary messages (6.7 million) opened in 2 s and grew the page by 1.1 GB; at its densest (a message
 * every 20 bytes, 26 million) in 6 s and by 1.5 GB, its search index still to come: the largest size whose worst
 * case still has room. Real exports with a million messages are around 80 MB. A refused text must not grow the
 * engine's memory for good, so its size is known before it goes in.
 */
export const MAX_CHAT_TEXT_BYTES = 512 * 1024 * 1024;

/**
 * Above this declared size a deflated text is first inflated once without being kept, to learn its true length,
 * before the engine reserves room for it: the engine's memory never shrinks, and a lying or damaged entry
 * below this size grows it by less than the web process may keep after a refusal.
 */
export const CHECKED_INFLATE_BYTES = 256 * 1024 * 1024;

const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

/** The search keys of one chat's messages, by position in its message list. */
export interface MessageSearchIndex {
  /**
   * Ascending positions of the messages whose search key contains the normalised `query`; with `among`
   * (ascending positions), only those. An empty query finds nothing.
   */
  find(query: string, among?: readonly number[] | Uint32Array): Uint32Array;
  /**
   * How many messages' keys contain the normalised `query`, and the ascending positions of the first `limit` of
   * them: what a view lists, in one call. An empty query finds nothing.
   */
  hits(query: string, limit: number): ChatHitList;
  /** Builds what the first search would otherwise build, where the index defers it; called once the chat is shown. */
  prepare?(): void;
}

/**
 * One parsed chat as its record holds it: the messages and their search index, a view of the same handle.
 * `dispose` releases what the handle keeps (in the engine: records, texts and index); only the owner (the chat
 * library, when the chat is closed or parsed again) calls it, and reading a message or searching afterwards is a
 * programming error, which throws.
 */
export interface ChatHandle {
  readonly parsed: ParsedChat;
  readonly searchIndex: MessageSearchIndex;
  dispose(): void;
}

/** A chat's text; a record holds one so the chat can be decoded or parsed again in another date order. */
export interface ChatTextSource {
  /** The text: malformed UTF-8 as U+FFFD, a leading byte-order mark kept. Throws for damaged data. */
  decode(): string;
  /**
   * The chat with `order` forced (detected when absent), with its search index; the caller owns the handle and
   * disposes of it. Throws `EngineMemoryError` when the engine cannot hold the chat (it stays usable), a Spanish
   * `Error` for damaged data.
   */
  parse(order?: DateOrder): ChatHandle;
  /**
   * `parse` in steps, the page drawing and answering between them. Once `signal` is aborted the work stops at its
   * next turn, keeps nothing, and the promise rejects with the signal's reason.
   */
  parseInSteps(order?: DateOrder, signal?: AbortSignal): Promise<ChatHandle>;
  /**
   * The archive entry's bytes as the archive holds them (deflated or stored), where the text came from one: the
   * same bytes are the same text, which is told without inflating or decoding either.
   */
  readonly entryBytes?: Uint8Array;
}

/** The source of a text held as a string, its UTF-8 bytes, or its deflated archive entry. */
export function chatTextSource(text: string | Uint8Array | DeflatedChatText): ChatTextSource {
  return {
    decode: () =>
      typeof text === 'string' ? text : text instanceof Uint8Array ? utf8.decode(text) : decodeDeflated(text),
    parse: (order) => EngineChat.parse(text, order === undefined ? {} : { dateOrder: order }),
    parseInSteps: (order, signal) =>
      EngineChat.parseInSteps(text, order === undefined ? {} : { dateOrder: order }, signal),
    entryBytes: text instanceof DeflatedChatText ? text.compressed : typeof text === 'string' ? undefined : text,
  };
}

function decodeDeflated(text: DeflatedChatText): string {
  const inflated = text.inflate();
  try {
    return utf8.decode(inflated.view());
  } finally {
    inflated.release();
  }
}
