// The shapes of the cloud service's answers, checked before anything reads them: an answer that does not fit fails
// its call with UNEXPECTED_ANSWER instead of putting undefined into a list or a query.
import * as v from 'valibot';
import type { AdminOverview, AdminUser, CloudChatEntry, Session, UserProfile } from './types';

/** The message of a call whose answer does not have the expected shape. */
export const UNEXPECTED_ANSWER = 'Respuesta inesperada del servicio';

const text = v.string();
const nonEmptyText = v.pipe(v.string(), v.minLength(1));
/** A count or a size: a whole number, not negative. */
const count = v.pipe(v.number(), v.safeInteger(), v.minValue(0));
/** A photo address; the service may send it empty, absent or null, and none is kept as absent. */
const picture = v.pipe(
  v.nullish(v.string()),
  v.transform((value) => value ?? undefined),
);

// `v.object` keeps only the entries it names: nothing else of an answer travels on (or reaches storage).
const userProfile: v.GenericSchema<unknown, UserProfile> = v.object({
  name: text,
  email: text,
  picture,
  admin: v.optional(v.boolean(), false),
});

export const SESSION_ANSWER: v.GenericSchema<unknown, Session> = v.object({
  token: nonEmptyText,
  profile: userProfile,
});

export const CLOUD_CHAT_ENTRY: v.GenericSchema<unknown, CloudChatEntry> = v.object({
  id: nonEmptyText,
  ownerSub: text,
  title: text,
  fileName: text,
  sizeBytes: count,
  messageCount: count,
  uploadedAt: text,
});

const adminUser: v.GenericSchema<unknown, AdminUser> = v.object({
  sub: text,
  name: text,
  email: text,
  picture,
  admin: v.optional(v.boolean(), false),
  lastSeenAt: text,
  chatCount: count,
  bytesUsed: count,
});

export const ADMIN_OVERVIEW: v.GenericSchema<unknown, AdminOverview> = v.object({
  users: v.array(adminUser),
  chats: v.array(CLOUD_CHAT_ENTRY),
  totalBytes: count,
  dropbox: v.pipe(
    v.nullish(v.object({ usedBytes: count, allocatedBytes: count })),
    v.transform((value) => value ?? undefined),
  ),
});

export const CHATS_ANSWER = v.object({ chats: v.array(CLOUD_CHAT_ENTRY) });
export const CHAT_ANSWER = v.object({ chat: CLOUD_CHAT_ENTRY });
export const UPLOAD_START_ANSWER = v.object({ sessionId: nonEmptyText });
export const DOWNLOAD_URL_ANSWER = v.object({ url: text });

/** Thrown for an answer that does not fit its shape; not an `ApiError`, as no status says what went wrong. */
export class UnexpectedAnswerError extends Error {
  constructor() {
    super(UNEXPECTED_ANSWER);
    this.name = 'UnexpectedAnswerError';
  }
}

/** `value` read through `schema`, or an `UnexpectedAnswerError`. */
export function answerOf<T>(schema: v.GenericSchema<unknown, T>, value: unknown): T {
  const result = v.safeParse(schema, value);
  if (!result.success) throw new UnexpectedAnswerError();
  return result.output;
}
