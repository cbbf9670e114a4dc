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

export interface ParsedChat {
  readonly messages: readonly Message[];
  /** Every non-system sender, once, in order of first appearance. */
  readonly senders: readonly string[];
  readonly detectedDateOrder: DateOrder;
  readonly dateOrderAmbiguous: boolean;
}

export interface ParseOptions {
  /** Overrides the detected order for building the timestamps. */
  dateOrder?: DateOrder;
}
