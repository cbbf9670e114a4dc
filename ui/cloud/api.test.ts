// The cloud client over real fetch against the fake service: request shapes, slicing, progress, error mapping,
// the unauthorized handler and the download fallback.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deleteCloudChat,
  DOWNLOAD_MARGIN_BYTES,
  downloadCloudArchive,
  fetchAdminOverview,
  getDownloadUrl,
  listCloudChats,
  saveSession,
  SESSION_KEY,
  setApiBase,
  setUnauthorizedHandler,
  signIn,
  uploadChat,
  UPLOAD_CHUNK_BYTES,
} from './api';
import { UNEXPECTED_ANSWER } from './schemas';
import { ANA, startFakeCloud, type FakeCloud } from './testing/fakeCloud';
import { ApiError, type CloudChatEntry } from './types';

let fake: FakeCloud;
let token: string;
const unauthorized = vi.fn();

/** A file of `size` bytes whose byte i is i mod 251, so a misplaced slice shows. */
function patterned(size: number, name = 'chat.zip'): File {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = i % 251;
  return new File([bytes], name, { type: 'application/zip' });
}

beforeAll(async () => {
  fake = await startFakeCloud();
  setApiBase(fake.url);
});
afterAll(() => fake.close());
beforeEach(async () => {
  fake.reset();
  unauthorized.mockReset();
  setUnauthorizedHandler(unauthorized);
  token = (await signIn(ANA.credential)).token;
  fake.requests.length = 0;
});

const uploadSteps = () =>
  fake.requestsTo('upload:single').length > 0
    ? fake.requests.map((r) => [r.query.action, r.bodyBytes])
    : fake.requests.map((r) => [r.query.action, r.query.offset ?? null, r.bodyBytes]);

describe('uploadChat', () => {
  it('sends up to 4 MiB in one request and one byte more in two slices', async () => {
    const cases = [
      { size: UPLOAD_CHUNK_BYTES, steps: [['single', UPLOAD_CHUNK_BYTES]] },
      {
        size: UPLOAD_CHUNK_BYTES + 1,
        steps: [
          ['start', null, 2],
          ['append', '0', UPLOAD_CHUNK_BYTES],
          ['append', String(UPLOAD_CHUNK_BYTES), 1],
          ['finish', String(UPLOAD_CHUNK_BYTES + 1), 2],
        ],
      },
    ];
    for (const { size, steps } of cases) {
      fake.requests.length = 0;
      const file = patterned(size);
      const entry = await uploadChat(token, file, 'Grupo', 12);
      expect(uploadSteps()).toEqual(steps);
      expect(entry).toMatchObject({
        ownerSub: ANA.sub,
        fileName: 'chat.zip',
        title: 'Grupo',
        sizeBytes: size,
        messageCount: 12,
      });
      expect(fake.bytesOf(entry.id)!.equals(Buffer.from(await file.arrayBuffer()))).toBe(true);
    }
  });

  it('reports 0.4, 0.8 and 0.99 after the slices of 10 MiB and 1 only after finish', async () => {
    const seen: [number, number][] = [];
    await uploadChat(token, patterned(10 * 1024 * 1024), 'Grande', 1, (p) => seen.push([p, fake.requests.length]));
    // Paired with the number of requests made so far: 1 comes after the fifth (finish) answer.
    expect(seen).toEqual([
      [0.4, 2],
      [0.8, 3],
      [0.99, 4],
      [1, 5],
    ]);
  });

  it('reports 1 for a small file only once its answer is in', async () => {
    const progress = vi.fn();
    await uploadChat(token, patterned(10), 'Chico', 1, progress);
    expect(progress.mock.calls).toEqual([[1]]);
  });

  it('form-encodes titles with spaces and accents, a space as "+"', async () => {
    // "Año" has U+00F1, "Íñigo" U+00CD and U+00F1; "&" and "=" must not split the query.
    const title = 'Año nuevo con Íñigo & co = 100%';
    const entry = await uploadChat(token, patterned(5, 'año nuevo.zip'), title, 3);
    const [request] = fake.requestsTo('upload:single');
    expect(request.search).toBe(
      'action=single&fileName=a%C3%B1o+nuevo.zip&title=A%C3%B1o+nuevo+con+%C3%8D%C3%B1igo+%26+co+%3D+100%25&messageCount=3',
    );
    expect(entry.title).toBe(title);
  });

  it('ends the session and fails with 401 when a slice is refused as unauthorized', async () => {
    fake.inject('upload:append', { status: 401, body: {} });
    const progress = vi.fn();
    const failure = await uploadChat(token, patterned(UPLOAD_CHUNK_BYTES + 1), 'x', 1, progress).catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 401, message: 'Error 401' });
    expect(unauthorized).toHaveBeenCalledTimes(1);
    expect(progress).not.toHaveBeenCalled();
    expect(fake.requestsTo('upload:append')).toHaveLength(1);
    expect(fake.requestsTo('upload:finish')).toHaveLength(0);
  });
});

describe('error mapping', () => {
  it.each([
    { injected: { status: 403, body: { error: 'No tenés permiso' } }, message: 'No tenés permiso', status: 403 },
    { injected: { status: 500, body: '<html><body>Internal</body></html>' }, message: 'Error 500', status: 500 },
    { injected: { status: 404, body: { error: '' } }, message: 'Error 404', status: 404 },
  ])('$status gives "$message"', async ({ injected, message, status }) => {
    fake.inject('chats', injected);
    const failure = await listCloudChats(token).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message, status });
    expect(unauthorized).not.toHaveBeenCalled();
  });

  it('calls the unauthorized handler before failing with 401, and signIn never does', async () => {
    fake.revoke(token);
    let handled = false;
    setUnauthorizedHandler(() => (handled = true));
    await expect(deleteCloudChat(token, ANA.sub, 'c1')).rejects.toMatchObject({
      status: 401,
      message: 'Sesión vencida',
    });
    expect(handled).toBe(true);

    handled = false;
    await expect(signIn('cred-nadie')).rejects.toMatchObject({ status: 401, message: 'No pudimos validar tu cuenta' });
    expect(handled).toBe(false);
  });

  it('fails with the reading error when a successful answer is not JSON', async () => {
    fake.inject('chats', { status: 200, body: '<html>ok</html>' });
    const failure = await listCloudChats(token).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SyntaxError);
  });

  it('passes the handler the token that was refused', async () => {
    fake.revoke(token);
    await listCloudChats(token).catch(() => undefined);
    expect(unauthorized).toHaveBeenCalledWith(token);
  });

  it('sends the bearer token and a content type only with a body', async () => {
    await listCloudChats(token);
    await deleteCloudChat(token, ANA.sub, 'nada').catch(() => undefined);
    expect(fake.requests.map((r) => [r.method, r.authorization, r.contentType ?? null, r.search])).toEqual([
      ['GET', `Bearer ${token}`, null, ''],
      ['DELETE', `Bearer ${token}`, null, `owner=${ANA.sub}&id=nada`],
    ]);
  });
});

describe('malformed answers', () => {
  const entryFields = {
    id: 'c1',
    ownerSub: ANA.sub,
    title: 't',
    fileName: 'f.zip',
    sizeBytes: 3,
    messageCount: 1,
    uploadedAt: '',
  };
  const cases = [
    { key: 'auth', body: { profile: { name: 'Ana', email: 'a@b', admin: false } }, call: () => signIn(ANA.credential) },
    { key: 'chats', body: { chats: [entryFields, null] }, call: () => listCloudChats(token) },
    { key: 'admin', body: { chats: [], totalBytes: 0 }, call: () => fetchAdminOverview(token) },
    { key: 'download', body: { url: 42 }, call: () => getDownloadUrl(token, ANA.sub, 'c1') },
    { key: 'upload:single', body: { ok: true }, call: () => uploadChat(token, patterned(10), 't', 1) },
    { key: 'upload:start', body: {}, call: () => uploadChat(token, patterned(UPLOAD_CHUNK_BYTES + 1), 't', 1) },
    {
      key: 'upload:finish',
      body: { chat: { ...entryFields, sizeBytes: -1 } },
      call: () => uploadChat(token, patterned(UPLOAD_CHUNK_BYTES + 1), 't', 1),
    },
  ];

  it.each(cases)('an answer of another shape from $key fails with the message for it', async ({ key, body, call }) => {
    fake.inject(key, { status: 200, body, times: 1 });
    const failure = await call().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(ApiError);
    expect((failure as Error).message).toBe(UNEXPECTED_ANSWER);
    // A start without its session id sends no slice at all (never "session=undefined").
    if (key === 'upload:start') expect(fake.requestsTo('upload:append')).toHaveLength(0);
    expect(unauthorized).not.toHaveBeenCalled();
  });
});

describe('downloadCloudArchive', () => {
  let entry: CloudChatEntry;
  const bytes = new Uint8Array([80, 75, 3, 4, 1, 2, 3]);
  beforeEach(() => {
    entry = fake.addChat(ANA, { title: 'Familia', fileName: 'familia.zip', bytes, messageCount: 3 });
  });

  it('fetches the direct address when it answers', async () => {
    expect(await downloadCloudArchive(token, entry)).toEqual(bytes);
    expect(fake.requestsTo('download:proxy')).toHaveLength(0);
  });

  it('falls back to the proxy when the direct address fails or its address is unusable', async () => {
    fake.directMode = 'missing';
    expect(await downloadCloudArchive(token, entry)).toEqual(bytes);
    fake.directMode = 'cors';
    fake.inject('download', { status: 200, body: '<html>no json</html>', times: 1 });
    expect(await downloadCloudArchive(token, entry)).toEqual(bytes);
    expect(fake.requestsTo('download:proxy').map((r) => r.authorization)).toEqual([
      `Bearer ${token}`,
      `Bearer ${token}`,
    ]);
  });

  it('takes only http(s) download addresses, and falls back to the proxy for any other', async () => {
    for (const url of ['javascript:alert(1)', 'data:application/zip;base64,UEs=', '/relativa', '']) {
      fake.inject('download', { status: 200, body: { url }, times: 1 });
      await expect(getDownloadUrl(token, ANA.sub, entry.id)).rejects.toThrow(
        'El servicio no dio una dirección de descarga válida',
      );
    }
    fake.inject('download', { status: 200, body: { url: 'javascript:alert(1)' }, times: 1 });
    expect(await downloadCloudArchive(token, entry)).toEqual(bytes);
    expect(fake.requestsTo('download:proxy')).toHaveLength(1);
  });

  it('names the chat when the proxy fails, and does not fall back when the address is refused', async () => {
    fake.directMode = 'missing';
    fake.inject('download:proxy', { status: 404, body: { error: 'Ese chat ya no está' } });
    await expect(downloadCloudArchive(token, entry)).rejects.toMatchObject({
      message: 'No pude descargar «Familia»',
      status: 404,
    });

    fake.requests.length = 0;
    fake.inject('download', { status: 403, body: { error: 'No es tuyo' } });
    await expect(downloadCloudArchive(token, entry)).rejects.toMatchObject({ message: 'No es tuyo', status: 403 });
    expect(fake.requestsTo('download:proxy')).toHaveLength(0);
  });

  it('ends the session on a 401 from the proxy', async () => {
    fake.directMode = 'missing';
    fake.inject('download:proxy', { status: 401 });
    await expect(downloadCloudArchive(token, entry)).rejects.toMatchObject({ status: 401 });
    expect(unauthorized).toHaveBeenCalledTimes(1);
    expect(unauthorized).toHaveBeenCalledWith(token);
  });

  it('takes no plain http address off loopback, and falls back to the proxy', async () => {
    fake.inject('download', { status: 200, body: { url: 'http://almacen.example/blob/c1' }, times: 1 });
    await expect(getDownloadUrl(token, ANA.sub, entry.id)).rejects.toThrow(
      'El servicio no dio una dirección de descarga válida',
    );
    fake.inject('download', { status: 200, body: { url: 'http://almacen.example/blob/c1' }, times: 1 });
    expect(await downloadCloudArchive(token, entry)).toEqual(bytes);
    expect(fake.requestsTo('download:proxy')).toHaveLength(1);
  });

  it('stops a body that runs past the announced size plus the margin, directly or through the proxy', async () => {
    const big = new Uint8Array(DOWNLOAD_MARGIN_BYTES + 100);
    const stored = fake.addChat(ANA, { title: 'Grande', fileName: 'grande.zip', bytes: big, messageCount: 1 });
    // Within the margin: taken whole.
    expect(await downloadCloudArchive(token, { ...stored, sizeBytes: 100 })).toHaveLength(big.length);
    for (const mode of ['cors', 'missing'] as const) {
      fake.directMode = mode;
      fake.requests.length = 0;
      await expect(downloadCloudArchive(token, { ...stored, sizeBytes: 99 })).rejects.toThrow(
        'No pude descargar «Grande»: es más grande de lo que dice la nube',
      );
      expect(fake.requestsTo('download:proxy')).toHaveLength(mode === 'cors' ? 0 : 1);
    }
  });

  it('stops a body without a length as soon as it has run past the limit', async () => {
    let pulled = 0;
    const endless = new ReadableStream<Uint8Array>({
      pull(controller) {
        pulled++;
        controller.enqueue(new Uint8Array(16 * 1024));
      },
    });
    fake.directMode = 'missing';
    const original = globalThis.fetch;
    const stub = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) =>
      String(input).includes('proxy=1') ? new Response(endless) : original(input, init),
    );
    vi.stubGlobal('fetch', stub);
    try {
      await expect(downloadCloudArchive(token, entry)).rejects.toThrow('es más grande de lo que dice la nube');
    } finally {
      vi.unstubAllGlobals();
    }
    expect(pulled).toBeLessThan(10);
  });
});

describe('saveSession', () => {
  it('stores only the profile fields the app reads, and removes the key for none', async () => {
    const store = new Map<string, string>();
    const storage = {
      setItem: (k: string, v: string) => void store.set(k, v),
      removeItem: (k: string) => void store.delete(k),
    } as Storage;
    // The sign-in answer carries more than the app reads (a subject, an expiry, whatever the service adds).
    fake.inject('auth', {
      status: 200,
      body: {
        token: 'secreto',
        expiresIn: 3600,
        profile: { sub: 's', name: 'Ana', email: 'ana@example.com', admin: false, phone: '1' },
      },
      times: 1,
    });
    saveSession(await signIn(ANA.credential), storage);
    expect(JSON.parse(store.get(SESSION_KEY)!)).toEqual({
      profile: { name: 'Ana', email: 'ana@example.com', admin: false },
    });
    expect(store.get(SESSION_KEY)).not.toContain('secreto');
    saveSession(null, storage);
    expect(store.has(SESSION_KEY)).toBe(false);
  });
});
