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
   * `timestamp` in milliseconds since the epoch, where the message offers it (the engine's messages do, without
   * making the Date): filters and sorts over a whole chat compare these numbers.
   */
  readonly timestampMs?: number;
  /** The author, trimmed; empty for "system" messages. */
  readonly sender: string;
  readonly type: MessageType;
  readonly text: string;
  /** The attachment's file name as written in the chat text; absent when there is none. */
  readonly attachmentFileName?: string;
}

/** The order of `MessageColumns.typeCodes`. */
export const MESSAGE_TYPES: readonly MessageType[] = ['system', 'text', 'link', 'image', 'audio', 'video', 'doc'];

/**
 * Numbers of every message by id, where a parse offers them: passes over a whole chat (filters, the timeline's
 * rows) read these instead of a million message objects. The arrays may be made when first read.
 */
export interface MessageColumns {
  /** `timestamp` in milliseconds since the epoch. */
  readonly timesMs: Float64Array;
  /** Index of the `type` in `MESSAGE_TYPES`. */
  readonly typeCodes: Uint8Array;
  /** Index of the `sender` in `senders`; -1 for system messages. */
  readonly senderCodes: Int32Array;
  /** `timesMs[id]` and `typeCodes[id]`, read where the parse keeps them: passes that need only these make no columns. */
  readonly timeAt: (id: number) => number;
  readonly typeAt: (id: number) => number;
}

export interface ParsedChat {
  readonly messages: readonly Message[];
  /** Every non-system sender, once, in order of first appearance. */
  readonly senders: readonly string[];
  readonly detectedDateOrder: DateOrder;
  readonly dateOrderAmbiguous: boolean;
  /** The messages' numbers as columns, when the parser keeps them. */
  readonly columns?: MessageColumns;
}

export interface ParseOptions {
  /** Overrides the detected order for building the timestamps. */
  dateOrder?: DateOrder;
}
