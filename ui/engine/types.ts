// The chat types shared by every part of the interface.

export type MessageType = 'system' | 'text' | 'link' | 'image' | 'audio' | 'video' | 'doc';
export type DateOrder = 'DMY' | 'MDY';

/** One message of a chat. Never changed after parsing; a new parse makes new objects. */
export interface Message {
  /** Position in `ParsedChat.messages`, from 0 without gaps. */
  readonly id: number;
  /** The header's date and time read as local time, whole seconds. */
  readonly timestamp: Date;
  /**
   * `timestamp` in milliseconds since the epoch (the engine's messages give it without making the Date): filters
   * and sorts over a whole chat compare these numbers.
   */
  readonly timestampMs: number;
  /** The author, trimmed; empty for "system" messages. */
  readonly sender: string;
  readonly type: MessageType;
  readonly text: string;
  /** The attachment's file name as written in the chat text; absent when there is none. */
  readonly attachmentFileName?: string;
}

/** The order of the type codes of `MessageColumns.typeAt`. */
export const MESSAGE_TYPES: readonly MessageType[] = ['system', 'text', 'link', 'image', 'audio', 'video', 'doc'];

/**
 * Numbers of every message by id, read where a parse keeps them: passes over a whole chat (filters, the
 * timeline's rows) read these instead of a million message objects.
 */
export interface MessageColumns {
  /** `timestamp` in milliseconds since the epoch. */
  readonly timeAt: (id: number) => number;
  /** Index of the `type` in `MESSAGE_TYPES`. */
  readonly typeAt: (id: number) => number;
  /**
   * The times and type codes of the messages `ids[from]` to `ids[to - 1]`, written to `times` and `types` from
   * index 0: a pass over a long list reads them a slice at a time, not with two calls per message.
   */
  readonly readTimesAndTypes: (
    ids: Uint32Array,
    from: number,
    to: number,
    times: Float64Array,
    types: Uint8Array,
  ) => void;
  /**
   * The ids, ascending, of the messages whose sender is `sender` (its index in `senders`, -1 for none; any when
   * undefined), whose type is `type` (its index in `MESSAGE_TYPES`; any when undefined) and whose time lies
   * between `from` and `to` (milliseconds, both included): one pass over the chat's numbers.
   */
  readonly idsWhere: (sender: number | undefined, type: number | undefined, from: number, to: number) => Uint32Array;
}

export interface ParsedChat {
  readonly messages: readonly Message[];
  /** Every non-system sender, once, in order of first appearance. */
  readonly senders: readonly string[];
  readonly detectedDateOrder: DateOrder;
  readonly dateOrderAmbiguous: boolean;
  /** The messages' numbers as columns (`plainChat` makes them for a plain message list). */
  readonly columns: MessageColumns;
}

export interface ParseOptions {
  /** Overrides the detected order for building the timestamps. */
  dateOrder?: DateOrder;
}
