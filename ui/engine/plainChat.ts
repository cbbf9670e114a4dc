// A parsed chat made from plain message objects, in the shape the engine delivers: the messages carry their
// time in milliseconds and the chat its columns, so code and tests read one shape of data.
import { MESSAGE_TYPES } from './types';
import type { DateOrder, Message, MessageColumns, ParsedChat } from './types';

/** A message as written in a table: everything but `timestampMs`, which follows from `timestamp`. */
export type PlainMessage = Omit<Message, 'timestampMs'> & { readonly timestampMs?: number };

/** `message` with its `timestampMs` filled in from its `timestamp`. */
export function plainMessage(message: PlainMessage): Message {
  return { ...message, timestampMs: message.timestamp.getTime() };
}

/** The columns of `messages` (ids are positions), read once into arrays. */
export function columnsOf(messages: readonly Message[], senders: readonly string[]): MessageColumns {
  const times = Float64Array.from(messages, (m) => m.timestampMs);
  const types = Uint8Array.from(messages, (m) => MESSAGE_TYPES.indexOf(m.type));
  const senderIndex = Int32Array.from(messages, (m) => (m.sender === '' ? -1 : senders.indexOf(m.sender)));
  return {
    timeAt: (id) => times[id],
    typeAt: (id) => types[id],
    readTimesAndTypes(ids, from, to, timesOut, typesOut) {
      for (let i = from; i < to; i++) {
        timesOut[i - from] = times[ids[i]];
        typesOut[i - from] = types[ids[i]];
      }
    },
    idsWhere(sender, type, from, to) {
      const ids: number[] = [];
      for (let id = 0; id < messages.length; id++) {
        if (sender !== undefined && senderIndex[id] !== sender) continue;
        if (type !== undefined && types[id] !== type) continue;
        if (times[id] < from || times[id] > to) continue;
        ids.push(id);
      }
      return Uint32Array.from(ids);
    },
  };
}

/**
 * A chat of `messages` (their ids must be their positions); `senders` defaults to every non-empty sender in
 * order of first appearance.
 */
export function plainChat(
  messages: readonly PlainMessage[],
  options: { senders?: readonly string[]; dateOrder?: DateOrder; ambiguous?: boolean } = {},
): ParsedChat {
  const full = messages.map(plainMessage);
  const senders = options.senders ?? [...new Set(full.map((m) => m.sender).filter((s) => s !== ''))];
  return {
    messages: full,
    senders,
    detectedDateOrder: options.dateOrder ?? 'DMY',
    dateOrderAmbiguous: options.ambiguous ?? false,
    columns: columnsOf(full, senders),
  };
}
