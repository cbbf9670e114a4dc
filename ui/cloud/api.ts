// Client of the cloud service: every request under "{base}/api/", the error mapping, the one unauthorized handler,
// the sliced upload and the two-way download. Nothing here runs unless the cloud mode is configured.
import { fetchRange, isBridgedFile, type ArchiveFile } from '../import/archiveFile';
import type { GenericSchema } from 'valibot';
import { CLOUD_CONFIG, isSecureAddress } from './config';
import {
  ADMIN_OVERVIEW,
  answerOf,
  CHAT_ANSWER,
  CHATS_ANSWER,
  DOWNLOAD_URL_ANSWER,
  SESSION_ANSWER,
  UPLOAD_START_ANSWER,
} from './schemas';
import { ApiError, type AdminOverview, type CloudChatEntry, type Session } from './types';

/** Largest archive sent in one request, and the size of each slice of a larger one: 4 MiB. */
export const UPLOAD_CHUNK_BYTES = 4 * 1024 * 1024;

/** Local storage key of the stored session (its JSON text, without the token). */
export const SESSION_KEY = 'charlario.session';

/** How far a download may run past the size its entry announces before it is cut off. */
export const DOWNLOAD_MARGIN_BYTES = 64 * 1024;

/** Query parameters, sent form-encoded in their insertion order. Numbers go as plain decimal digits. */
export type Query = Readonly<Record<string, string | number>>;

export interface ApiRequest {
  /** GET when absent. */
  readonly method?: string;
  readonly token: string;
  readonly query?: Query;
  /** Sent as JSON text with "content-type" "application/json". */
  readonly json?: unknown;
  /** Sent as is with "content-type" "application/octet-stream". */
  readonly raw?: Blob | Uint8Array;
}

let apiBase = CLOUD_CONFIG.apiBase;
/** Called with the token a 401 refused. */
export type UnauthorizedHandler = (refusedToken: string) => void;

let onUnauthorized: UnauthorizedHandler | null = null;

/** Points the client at another service (tests and the fake service); "" means the page's own origin. */
export function setApiBase(base: string): void {
  apiBase = base.replace(/\/+$/, '');
}

/**
 * Registers the one operation called on any 401 answer, with the refused token (an answer to an older session's
 * call must not end a newer one); replaces the one registered before.
 */
export function setUnauthorizedHandler(handler: UnauthorizedHandler | null): void {
  onUnauthorized = handler;
}

function addressOf(path: string, query?: Query): string {
  let address = `${apiBase}/api/${path}`;
  if (query) {
    // URLSearchParams serialises exactly as application/x-www-form-urlencoded: UTF-8, a space as "+".
    const params = new URLSearchParams();
    for (const [key, value] of Object.entries(query)) params.append(key, String(value));
    address += `?${params.toString()}`;
  }
  return address;
}

/** The `ApiError` of a failed answer: the body's `error` text when it has one, else "Error {status}". */
async function errorOf(response: Response): Promise<ApiError> {
  let message = `Error ${response.status}`;
  try {
    const body: unknown = JSON.parse(await response.text());
    const text = (body as { error?: unknown } | null)?.error;
    if (typeof text === 'string' && text !== '') message = text;
  } catch {
    // Not JSON (an HTML error page, an empty body): the status alone says it.
  }
  return new ApiError(message, response.status);
}

/**
 * Sends one authorized request and yields the answer's JSON, read through `schema` when one is given. A 401 calls
 * the unauthorized handler before failing; any status outside 200..299 fails with an `ApiError`; a successful
 * answer that is not JSON fails with the reading error, one of another shape with `UnexpectedAnswerError`; no
 * answer at all fails with the web view's own error.
 */
export async function apiRequest(path: string, request: ApiRequest): Promise<unknown>;
export async function apiRequest<T>(path: string, request: ApiRequest, schema: GenericSchema<unknown, T>): Promise<T>;
export async function apiRequest<T>(
  path: string,
  request: ApiRequest,
  schema?: GenericSchema<unknown, T>,
): Promise<T | unknown> {
  const headers: Record<string, string> = { authorization: `Bearer ${request.token}` };
  let body: BodyInit | undefined;
  if (request.json !== undefined) {
    headers['content-type'] = 'application/json';
    body = JSON.stringify(request.json);
  } else if (request.raw !== undefined) {
    headers['content-type'] = 'application/octet-stream';
    body = request.raw as BodyInit;
  }
  const response = await fetch(addressOf(path, request.query), { method: request.method ?? 'GET', headers, body });
  if (response.status === 401) onUnauthorized?.(request.token);
  if (response.status < 200 || response.status > 299) throw await errorOf(response);
  const answer: unknown = await response.json();
  return schema ? answerOf(schema, answer) : answer;
}

/** Exchanges the provider's credential for a session. A refusal fails with an `ApiError` and ends no session. */
export async function signIn(credential: string): Promise<Session> {
  const response = await fetch(addressOf('auth'), {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ credential }),
  });
  if (response.status < 200 || response.status > 299) throw await errorOf(response);
  return answerOf(SESSION_ANSWER, await response.json());
}

export async function sendHeartbeat(token: string): Promise<void> {
  await apiRequest('heartbeat', { method: 'POST', token, json: {} });
}

export async function listCloudChats(token: string): Promise<CloudChatEntry[]> {
  return (await apiRequest('chats', { token }, CHATS_ANSWER)).chats;
}

export async function deleteCloudChat(token: string, owner: string, id: string): Promise<void> {
  await apiRequest('chats', { method: 'DELETE', token, query: { owner, id } });
}

export function fetchAdminOverview(token: string): Promise<AdminOverview> {
  return apiRequest('admin', { token }, ADMIN_OVERVIEW);
}

/**
 * The direct address of a stored archive at the storage service. Only an absolute https address (http on loopback)
 * is taken: the address is fetched, and a "javascript:" one handed to the web view as a link would run in the page.
 */
export async function getDownloadUrl(token: string, owner: string, id: string): Promise<string> {
  const { url } = await apiRequest('download', { token, query: { owner, id } }, DOWNLOAD_URL_ANSWER);
  if (!isSecureAddress(url)) throw new Error('El servicio no dio una dirección de descarga válida');
  return new URL(url).href;
}

/** Bytes [start, end) of an archive, whichever kind of handle it is. */
async function sliceOf(file: ArchiveFile, start: number, end: number): Promise<Blob | Uint8Array> {
  return isBridgedFile(file) ? fetchRange(file.url, start, end - start) : file.slice(start, end);
}

/**
 * Uploads an archive: in one request up to `UPLOAD_CHUNK_BYTES`, else in slices of that size one after another.
 * `onProgress` gets fractions 0..1; 1 only once the final answer has arrived (slices report at most 0.99).
 * Any failing request ends the upload with its failure; nothing is retried here.
 */
export async function uploadChat(
  token: string,
  file: ArchiveFile,
  title: string,
  messageCount: number,
  onProgress?: (fraction: number) => void,
): Promise<CloudChatEntry> {
  const size = file.size;
  if (size <= UPLOAD_CHUNK_BYTES) {
    const answer = await apiRequest(
      'upload',
      {
        method: 'POST',
        token,
        query: { action: 'single', fileName: file.name, title, messageCount },
        raw: await sliceOf(file, 0, size),
      },
      CHAT_ANSWER,
    );
    onProgress?.(1);
    return answer.chat;
  }
  const { sessionId } = await apiRequest(
    'upload',
    { method: 'POST', token, query: { action: 'start' }, json: {} },
    UPLOAD_START_ANSWER,
  );
  let offset = 0;
  while (offset < size) {
    const end = Math.min(offset + UPLOAD_CHUNK_BYTES, size);
    await apiRequest('upload', {
      method: 'POST',
      token,
      query: { action: 'append', session: sessionId, offset },
      raw: await sliceOf(file, offset, end),
    });
    offset = end;
    onProgress?.(Math.min(offset / size, 0.99));
  }
  const answer = await apiRequest(
    'upload',
    {
      method: 'POST',
      token,
      query: { action: 'finish', session: sessionId, offset, fileName: file.name, title, messageCount },
      json: {},
    },
    CHAT_ANSWER,
  );
  onProgress?.(1);
  return answer.chat;
}

/** Raised when a download runs past the size its entry announced. */
export class OversizedDownloadError extends Error {
  constructor(title: string) {
    super(`No pude descargar «${title}»: es más grande de lo que dice la nube`);
    this.name = 'OversizedDownloadError';
  }
}

/**
 * The whole body of `response`, read piece by piece so that it never holds more than `limit` bytes: a service
 * that sends more than it announced is cut off instead of filling the page's memory.
 */
async function boundedBody(response: Response, limit: number, title: string): Promise<Uint8Array> {
  const announced = Number(response.headers.get('content-length') ?? NaN);
  if (announced > limit) {
    void response.body?.cancel().catch(() => undefined);
    throw new OversizedDownloadError(title);
  }
  const reader = response.body?.getReader();
  if (!reader) return new Uint8Array(0);
  const parts: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > limit) {
      void reader.cancel().catch(() => undefined);
      throw new OversizedDownloadError(title);
    }
    parts.push(value);
  }
  if (parts.length === 1) return parts[0];
  const bytes = new Uint8Array(total);
  let offset = 0;
  for (const part of parts) {
    bytes.set(part, offset);
    offset += part.byteLength;
  }
  return bytes;
}

/**
 * Fetches a stored archive whole: from the storage service's direct address when the web view may fetch it, else
 * through the service ("proxy"), whose failure reads "No pude descargar «{title}»". A refused address request
 * (an `ApiError`) fails at once without the fallback. Either body stops at the entry's `sizeBytes` plus
 * `DOWNLOAD_MARGIN_BYTES`, with an `OversizedDownloadError`.
 */
export async function downloadCloudArchive(token: string, entry: CloudChatEntry): Promise<Uint8Array> {
  const limit = entry.sizeBytes + DOWNLOAD_MARGIN_BYTES;
  let direct: Response | null = null;
  try {
    direct = await fetch(await getDownloadUrl(token, entry.ownerSub, entry.id));
  } catch (error) {
    if (error instanceof ApiError) throw error;
    // Unreachable, refused by the web view (CORS), not JSON or not secure: the service can still hand the bytes over.
  }
  if (direct && direct.status >= 200 && direct.status <= 299) return boundedBody(direct, limit, entry.title);
  void direct?.body?.cancel().catch(() => undefined);
  const response = await fetch(addressOf('download', { owner: entry.ownerSub, id: entry.id, proxy: '1' }), {
    headers: { authorization: `Bearer ${token}` },
  });
  if (response.status === 401) onUnauthorized?.(token);
  if (response.status < 200 || response.status > 299) {
    void response.body?.cancel().catch(() => undefined);
    throw new ApiError(`No pude descargar «${entry.title}»`, response.status);
  }
  return boundedBody(response, limit, entry.title);
}

/**
 * Stores who is signed in under `SESSION_KEY`, or removes the key for null. Only the profile fields the app reads
 * are written, each by name: the bearer token (and anything else the sign-in answer carried) never reaches disk,
 * so a copy there grants no access and a start never resumes a session.
 */
export function saveSession(session: Session | null, storage: Storage | undefined = pageStorage()): void {
  if (!storage) return;
  try {
    if (session === null) {
      storage.removeItem(SESSION_KEY);
      return;
    }
    const { name, email, picture, admin } = session.profile;
    storage.setItem(SESSION_KEY, JSON.stringify({ profile: { name, email, picture, admin } }));
  } catch {
    // Storage full or refused: the session still lives in memory.
  }
}

/** The page's local storage, or undefined where there is none (or it is refused). */
export function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}
