// A fake of the cloud service for tests: the "/api/" contract on one loopback origin, a storage service with direct
// download addresses on a second one, and a fake sign-in provider script. Node only; random ports.
import { randomUUID } from 'node:crypto';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { AdminUser, CloudChatEntry } from '../types';

/** Same limit as the client's slices. */
const CHUNK_BYTES = 4 * 1024 * 1024;

export interface FakeAccount {
  /** The credential the fake provider hands over for this account. */
  readonly credential: string;
  readonly sub: string;
  readonly name: string;
  readonly email: string;
  readonly picture?: string;
  readonly admin: boolean;
}

export const ANA: FakeAccount = {
  credential: 'cred-ana',
  sub: 'sub-ana',
  name: 'Ana Pérez',
  email: 'ana@example.com',
  admin: false,
};
export const ADMIN: FakeAccount = {
  credential: 'cred-admin',
  sub: 'sub-admin',
  name: 'Beatriz Admin',
  email: 'bea@example.com',
  admin: true,
};

/** One request as the fake received it. */
export interface RecordedRequest {
  readonly method: string;
  /** Path after "/api/", e.g. "upload". */
  readonly path: string;
  /** The raw query text after "?" (empty when none). */
  readonly search: string;
  readonly query: Readonly<Record<string, string>>;
  readonly authorization: string | undefined;
  readonly contentType: string | undefined;
  readonly bodyBytes: number;
  /** The page's origin as the web view sent it (absent for same-origin and node requests). */
  readonly origin: string | undefined;
  /** Other requests to the same path still being answered when this one arrived. */
  readonly overlapping: number;
}

/** An answer forced on the next requests to one path ("chats", "upload:append", "download:proxy", …). */
export interface Injection {
  readonly status: number;
  /** JSON value, or text sent as HTML. */
  readonly body?: unknown;
  /** How many requests it answers; every one when absent. */
  readonly times?: number;
}

/** How the storage origin answers direct downloads. */
export type DirectMode = 'cors' | 'no-cors' | 'missing';

interface StoredChat {
  entry: CloudChatEntry;
  bytes: Buffer;
}

interface UploadSession {
  owner: string;
  parts: Buffer[];
  received: number;
}

export interface FakeCloud {
  /** Origin of the "/api/" service, e.g. "http://127.0.0.1:PORT". */
  readonly url: string;
  /** Origin of the storage service that direct addresses point at. */
  readonly storageUrl: string;
  /** Address of the fake sign-in provider script. */
  readonly providerScriptUrl: string;
  readonly requests: RecordedRequest[];
  /** Credential that the provider's button hands over unless the page sets `window.fakeSignInCredential`. */
  providerCredential: string;
  directMode: DirectMode;
  /** The storage account's usage in the admin overview; absent when null. */
  dropbox: { usedBytes: number; allocatedBytes: number } | null;
  /** Makes every later request with this token answer 401; all tokens without an argument. */
  revoke(token?: string): void;
  /** Takes every revocation back: tokens issued before answer again. */
  unrevoke(): void;
  inject(path: string, injection: Injection): void;
  clearInjections(): void;
  /** Stored chats of every owner, in upload order. */
  chats(): CloudChatEntry[];
  bytesOf(id: string): Buffer | undefined;
  /** Stores a chat directly, as if uploaded earlier. */
  addChat(
    owner: FakeAccount,
    fields: { title: string; fileName: string; bytes: Uint8Array; messageCount: number; uploadedAt?: string },
  ): CloudChatEntry;
  setLastSeen(sub: string, iso: string): void;
  /** Makes a user's `lastSeenAt` lie `ms` before the moment each overview is answered. */
  setLastSeenAgo(sub: string, ms: number): void;
  /** Holds every answer to one path (and action) back by `ms`. */
  delay(key: string, ms: number): void;
  /** Requests to one path (and action, as "upload:append"). */
  requestsTo(key: string): RecordedRequest[];
  reset(): void;
  close(): Promise<void>;
}

export interface FakeCloudOptions {
  accounts?: readonly FakeAccount[];
  /** Address the servers listen on; loopback by default. */
  host?: string;
  /** Fixed port of the "/api/" origin (0 picks one). */
  port?: number;
}

function listen(server: Server, host: string, port = 0): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve((server.address() as AddressInfo).port));
  });
}

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const parts: Buffer[] = [];
    req.on('data', (part: Buffer) => parts.push(part));
    req.on('end', () => resolve(Buffer.concat(parts)));
    req.on('error', reject);
  });
}

function cors(req: IncomingMessage, res: ServerResponse): void {
  // Echoing the origin admits the page wherever it is served from: loopback in the browser tests, the desktop
  // host's private scheme ("charlario://app") in the real window.
  res.setHeader('Access-Control-Allow-Origin', req.headers.origin ?? '*');
  res.setHeader('Vary', 'Origin');
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, DELETE, OPTIONS');
  res.setHeader('Access-Control-Allow-Headers', 'authorization, content-type');
  res.setHeader('Access-Control-Max-Age', '600');
}

function sendJson(res: ServerResponse, status: number, value: unknown): void {
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(value));
}

function providerScript(clientCredential: string): string {
  // The provider's contract as the page relies on it: initialize({client_id, callback}), renderButton(element,
  // options), and callback({credential}) once the person has signed in.
  return `(() => {
  let config = null;
  window.google = { accounts: { id: {
    initialize(options) { config = options; window.fakeSignInClientId = options.client_id; },
    renderButton(element, options) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'fake-signin';
      button.textContent = 'Acceder con la cuenta de prueba';
      button.addEventListener('click', () =>
        config.callback({ credential: window.fakeSignInCredential ?? ${JSON.stringify(clientCredential)} }));
      element.appendChild(button);
    },
  } } };
})();
`;
}

export async function startFakeCloud(options: FakeCloudOptions = {}): Promise<FakeCloud> {
  const host = options.host ?? '127.0.0.1';
  const accounts = new Map((options.accounts ?? [ANA, ADMIN]).map((account) => [account.credential, account]));
  const bySub = new Map([...accounts.values()].map((account) => [account.sub, account]));
  const tokens = new Map<string, string>(); // token → sub
  const revoked = new Set<string>();
  let revokeAll = false;
  const lastSeen = new Map<string, string | number>();
  const delays = new Map<string, number>();
  const inFlight = new Map<string, number>();
  const stored: StoredChat[] = [];
  const uploads = new Map<string, UploadSession>();
  const injections = new Map<string, { injection: Injection; left: number }>();
  const requests: RecordedRequest[] = [];
  let nextChat = 1;

  const storeChat = (
    owner: string,
    bytes: Buffer,
    q: Record<string, string>,
    uploadedAt = new Date().toISOString(),
  ) => {
    const entry: CloudChatEntry = {
      id: `c${nextChat++}`,
      ownerSub: owner,
      title: q.title ?? '',
      fileName: q.fileName ?? '',
      sizeBytes: bytes.length,
      messageCount: Number(q.messageCount ?? 0),
      uploadedAt,
    };
    stored.push({ entry, bytes });
    return entry;
  };

  const storage = createServer((req, res) => {
    const found = stored.find((chat) => req.url === `/blob/${chat.entry.id}`);
    if (fake.directMode === 'cors') res.setHeader('Access-Control-Allow-Origin', '*');
    if (!found || fake.directMode === 'missing') {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': 'application/zip',
      'Content-Disposition': `attachment; filename="${encodeURIComponent(found.entry.fileName)}"`,
    });
    res.end(found.bytes);
  });
  const storagePort = await listen(storage, host);

  const api = createServer((req, res) => {
    void handle(req, res).catch((error: unknown) => {
      if (!res.headersSent) sendJson(res, 500, { error: String(error) });
    });
  });

  const lastSeenOf = (sub: string) => {
    const seen = lastSeen.get(sub);
    if (typeof seen === 'number') return new Date(Date.now() - seen).toISOString();
    return seen ?? '2024-01-01T00:00:00.000Z';
  };

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const address = new URL(req.url ?? '/', 'http://fake');
    cors(req, res);
    if (req.method === 'OPTIONS') {
      res.writeHead(204).end();
      return;
    }
    if (address.pathname === '/provider.js') {
      res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(providerScript(fake.providerCredential));
      return;
    }
    if (!address.pathname.startsWith('/api/')) {
      sendJson(res, 404, { error: 'no existe' });
      return;
    }
    const body = await readBody(req);
    const path = address.pathname.slice('/api/'.length);
    const query = Object.fromEntries(address.searchParams);
    const contentType = req.headers['content-type'];
    const authorization = req.headers.authorization;
    const overlapping = inFlight.get(path) ?? 0;
    requests.push({
      method: req.method ?? '',
      path,
      search: address.search.slice(1),
      query,
      authorization,
      contentType,
      bodyBytes: body.length,
      origin: req.headers.origin,
      overlapping,
    });
    inFlight.set(path, overlapping + 1);
    res.once('close', () => inFlight.set(path, (inFlight.get(path) ?? 1) - 1));

    const key = keyOf(path, query);
    const wait = delays.get(key) ?? delays.get(path) ?? 0;
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    const forced = injections.get(key) ?? injections.get(path);
    if (forced && forced.left !== 0) {
      forced.left--;
      const { status, body: answer } = forced.injection;
      if (typeof answer === 'string') res.writeHead(status, { 'Content-Type': 'text/html' }).end(answer);
      else sendJson(res, status, answer ?? {});
      return;
    }

    const expectType = (wanted: string | undefined) => {
      if (contentType !== wanted)
        throw new BadRequest(`content-type ${contentType ?? 'ninguno'} en vez de ${wanted ?? 'ninguno'}`);
    };

    try {
      if (path === 'auth' && req.method === 'POST') {
        expectType('application/json');
        if (authorization !== undefined) throw new BadRequest('auth no lleva authorization');
        const credential = (JSON.parse(body.toString('utf8')) as { credential?: string }).credential ?? '';
        const account = accounts.get(credential);
        if (!account) return sendJson(res, 401, { error: 'No pudimos validar tu cuenta' });
        const token = `tok-${account.sub}-${randomUUID()}`;
        tokens.set(token, account.sub);
        lastSeen.set(account.sub, new Date().toISOString());
        const { credential: _credential, sub, ...profile } = account;
        return sendJson(res, 200, { token, profile: { sub, ...profile }, expiresIn: 3600 });
      }

      const token = /^Bearer (.+)$/.exec(authorization ?? '')?.[1];
      const sub = token ? tokens.get(token) : undefined;
      if (!token || !sub || revokeAll || revoked.has(token)) return sendJson(res, 401, { error: 'Sesión vencida' });
      const account = bySub.get(sub)!;

      if (path === 'heartbeat' && req.method === 'POST') {
        expectType('application/json');
        lastSeen.set(sub, new Date().toISOString());
        return sendJson(res, 200, { ok: true });
      }
      if (path === 'chats' && req.method === 'GET') {
        expectType(undefined);
        return sendJson(res, 200, {
          chats: stored.filter((chat) => chat.entry.ownerSub === sub).map((chat) => chat.entry),
        });
      }
      if (path === 'chats' && req.method === 'DELETE') {
        expectType(undefined);
        const index = stored.findIndex((chat) => chat.entry.id === query.id && chat.entry.ownerSub === query.owner);
        if (index < 0) return sendJson(res, 404, { error: 'Ese chat ya no está' });
        if (query.owner !== sub && !account.admin) return sendJson(res, 403, { error: 'No es tuyo' });
        stored.splice(index, 1);
        return sendJson(res, 200, { ok: true });
      }
      if (path === 'admin' && req.method === 'GET') {
        expectType(undefined);
        if (!account.admin) return sendJson(res, 403, { error: 'Solo para administradores' });
        const users: AdminUser[] = [...bySub.values()].map((user) => {
          const owned = stored.filter((chat) => chat.entry.ownerSub === user.sub);
          return {
            sub: user.sub,
            name: user.name,
            email: user.email,
            picture: user.picture,
            admin: user.admin,
            lastSeenAt: lastSeenOf(user.sub),
            chatCount: owned.length,
            bytesUsed: owned.reduce((sum, chat) => sum + chat.bytes.length, 0),
          };
        });
        const chats = stored.map((chat) => chat.entry);
        const totalBytes = stored.reduce((sum, chat) => sum + chat.bytes.length, 0);
        return sendJson(
          res,
          200,
          fake.dropbox ? { users, chats, totalBytes, dropbox: fake.dropbox } : { users, chats, totalBytes },
        );
      }
      if (path === 'download' && req.method === 'GET') {
        expectType(undefined);
        const found = stored.find((chat) => chat.entry.id === query.id && chat.entry.ownerSub === query.owner);
        if (!found) return sendJson(res, 404, { error: 'Ese chat ya no está' });
        if (query.owner !== sub && !account.admin) return sendJson(res, 403, { error: 'No es tuyo' });
        if (query.proxy === '1') {
          res.writeHead(200, { 'Content-Type': 'application/zip' }).end(found.bytes);
          return;
        }
        return sendJson(res, 200, { url: `${fake.storageUrl}/blob/${found.entry.id}` });
      }
      if (path === 'upload' && req.method === 'POST') return upload(res, sub, query, body, expectType);
      return sendJson(res, 404, { error: `no hay ${req.method} ${path}` });
    } catch (error) {
      if (error instanceof BadRequest) return sendJson(res, 400, { error: error.message });
      throw error;
    }
  }

  function upload(
    res: ServerResponse,
    sub: string,
    query: Record<string, string>,
    body: Buffer,
    expectType: (wanted: string | undefined) => void,
  ): void {
    const digits = (name: string) => {
      if (!/^\d+$/.test(query[name] ?? '')) throw new BadRequest(`${name} no es un número`);
      return Number(query[name]);
    };
    switch (query.action) {
      case 'single':
        expectType('application/octet-stream');
        if (body.length === 0 || body.length > CHUNK_BYTES) throw new BadRequest(`single con ${body.length} bytes`);
        digits('messageCount');
        return sendJson(res, 200, { chat: storeChat(sub, body, query) });
      case 'start': {
        expectType('application/json');
        const sessionId = `up-${randomUUID()}`;
        uploads.set(sessionId, { owner: sub, parts: [], received: 0 });
        return sendJson(res, 200, { sessionId });
      }
      case 'append': {
        expectType('application/octet-stream');
        const session = uploads.get(query.session ?? '');
        if (!session || session.owner !== sub) throw new BadRequest('sesión de subida desconocida');
        const offset = digits('offset');
        if (offset !== session.received) throw new BadRequest(`offset ${offset}, esperaba ${session.received}`);
        if (body.length === 0 || body.length > CHUNK_BYTES) throw new BadRequest(`trozo de ${body.length} bytes`);
        session.parts.push(body);
        session.received += body.length;
        return sendJson(res, 200, { ok: true });
      }
      case 'finish': {
        expectType('application/json');
        const session = uploads.get(query.session ?? '');
        if (!session || session.owner !== sub) throw new BadRequest('sesión de subida desconocida');
        const offset = digits('offset');
        if (offset !== session.received) throw new BadRequest(`offset final ${offset}, recibí ${session.received}`);
        digits('messageCount');
        uploads.delete(query.session!);
        return sendJson(res, 200, { chat: storeChat(sub, Buffer.concat(session.parts), query) });
      }
      default:
        throw new BadRequest(`acción desconocida ${query.action ?? ''}`);
    }
  }

  const apiPort = await listen(api, host, options.port);
  const url = `http://${host}:${apiPort}`;

  const fake: FakeCloud = {
    url,
    storageUrl: `http://${host}:${storagePort}`,
    providerScriptUrl: `${url}/provider.js`,
    requests,
    providerCredential: ANA.credential,
    directMode: 'cors',
    dropbox: { usedBytes: 3 * 1024 ** 3, allocatedBytes: 2 * 1024 ** 4 },
    revoke(token) {
      if (token === undefined) revokeAll = true;
      else revoked.add(token);
    },
    unrevoke() {
      revoked.clear();
      revokeAll = false;
    },
    inject(path, injection) {
      injections.set(path, { injection, left: injection.times ?? -1 });
    },
    clearInjections: () => injections.clear(),
    chats: () => stored.map((chat) => chat.entry),
    bytesOf: (id) => stored.find((chat) => chat.entry.id === id)?.bytes,
    addChat(owner, fields) {
      const { bytes, uploadedAt, ...rest } = fields;
      return storeChat(
        owner.sub,
        Buffer.from(bytes),
        { ...rest, messageCount: String(fields.messageCount) },
        uploadedAt,
      );
    },
    setLastSeen: (sub, iso) => void lastSeen.set(sub, iso),
    setLastSeenAgo: (sub, ms) => void lastSeen.set(sub, ms),
    delay: (key, ms) => void delays.set(key, ms),
    requestsTo: (key) => requests.filter((request) => keyOf(request.path, request.query) === key),
    reset() {
      requests.length = 0;
      stored.length = 0;
      uploads.clear();
      injections.clear();
      delays.clear();
      lastSeen.clear();
      revoked.clear();
      revokeAll = false;
      fake.directMode = 'cors';
      fake.providerCredential = ANA.credential;
    },
    close: async () => {
      for (const server of [api, storage]) {
        server.closeAllConnections();
        await new Promise<void>((resolve) => server.close(() => resolve()));
      }
    },
  };
  return fake;
}

class BadRequest extends Error {}

/** "upload:append", "download:proxy", or the bare path: what injections and `requestsTo` are keyed by. */
function keyOf(path: string, query: Readonly<Record<string, string>>): string {
  if (query.action) return `${path}:${query.action}`;
  return query.proxy === '1' ? `${path}:proxy` : path;
}
