// The session holder, the cloud side of the library and the client together against the fake service, wired as the
// root view wires them: which 401 ends which session. The library is a stand-in holding the open records.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatRecord, PendingImport } from '../import/chatLibrary';
import { fetchAdminOverview, listCloudChats, setApiBase } from './api';
import { CloudSync, type LibraryPort } from './cloudSync';
import { UNEXPECTED_ANSWER } from './schemas';
import { SessionState } from './sessionState';
import { ADMIN, startFakeCloud, type FakeCloud } from './testing/fakeCloud';

let fake: FakeCloud;
beforeAll(async () => {
  fake = await startFakeCloud();
  setApiBase(fake.url);
});
afterAll(() => fake.close());
beforeEach(() => fake.reset());

/** The open records and what the cloud side asked of the library. */
function standInLibrary() {
  const port = {
    chats: [] as ChatRecord[],
    errors: [] as string[],
    queued: [] as PendingImport[],
    setActiveId: () => undefined,
    enqueue: (entries: readonly PendingImport[]) => void port.queued.push(...entries),
    replaceRecord: (record: ChatRecord) => {
      port.chats = port.chats.map((chat) => (chat.id === record.id ? record : chat));
    },
    reportError: (message: string) => void port.errors.push(message),
  };
  return port satisfies LibraryPort;
}

const openChat = (id: string, name: string) =>
  ({
    id,
    fileName: name,
    title: name,
    file: new File(['PK'], name),
    parsed: { messages: [] },
    cloud: null,
  }) as unknown as ChatRecord;

let holder: SessionState;
afterEach(() => holder?.dispose());

function signedInCloud() {
  holder = new SessionState({ cloudEnabled: true, storage: undefined, visibility: undefined });
  const sync = new CloudSync();
  const library = standInLibrary();
  sync.attach(library);
  // As the root view does: the library's cloud side always has the holder's latest session.
  holder.subscribe(() => sync.setSession(holder.session));
  return { sync, library };
}

describe('a 401 and the session it ends', () => {
  it('a queued upload, a download and an admin call of an old token leave a newer session alone', async () => {
    const { sync, library } = signedInCloud();
    await holder.loginWithCredential(ADMIN.credential);
    const old = holder.session!.token;
    const stored = fake.addChat(ADMIN, {
      title: 'Familia',
      fileName: 'familia.zip',
      bytes: new Uint8Array(8),
      messageCount: 1,
    });
    library.chats = [openChat('chat-1', 'uno.zip'), openChat('chat-2', 'dos.zip')];
    fake.delay('upload', 200);
    fake.delay('download', 200);
    fake.delay('admin', 200);
    sync.scheduleUpload('chat-1', library.chats[0].file, 'uno', 1);
    sync.scheduleUpload('chat-2', library.chats[1].file, 'dos', 1);
    const download = sync.openRemote(stored);
    const overview = fetchAdminOverview(old).catch((error: unknown) => error);

    // The token is revoked and the person signs in again while those calls are on their way.
    fake.revoke(old);
    await holder.loginWithCredential(ADMIN.credential);
    const current = holder.session!.token;
    expect(current).not.toBe(old);

    await download;
    expect(await overview).toMatchObject({ status: 401 });
    await vi.waitFor(() => expect(library.chats.map((chat) => chat.cloud?.status)).toEqual(['error', 'error']), 5000);
    expect(holder.session?.token).toBe(current);
    expect(sync.remote).not.toBeNull();
    expect(library.queued).toEqual([]);
    expect(library.errors).toEqual(['Sesión vencida']);
    await expect(listCloudChats(current)).resolves.toHaveLength(1);
  });

  it('a refused heartbeat ends the session it was sent for', async () => {
    const { sync } = signedInCloud();
    // Sign-in itself still answers; the first authorized call, the heartbeat at once, does not.
    fake.revoke();
    await holder.loginWithCredential(ADMIN.credential);
    await vi.waitFor(() => expect(holder.session).toBeNull());
    expect(fake.requestsTo('heartbeat')).toHaveLength(1);
    expect(sync.remote).toBeNull();
  });
});

describe('a malformed answer', () => {
  it('fails its upload on that chat alone and leaves the stored list as it was', async () => {
    const { sync, library } = signedInCloud();
    fake.addChat(ADMIN, { title: 'Familia', fileName: 'familia.zip', bytes: new Uint8Array(8), messageCount: 1 });
    await holder.loginWithCredential(ADMIN.credential);
    await vi.waitFor(() => expect(sync.remote).toHaveLength(1));
    library.chats = [openChat('chat-1', 'uno.zip')];
    fake.inject('upload:single', { status: 200, body: { ok: true }, times: 1 });
    sync.scheduleUpload('chat-1', library.chats[0].file, 'uno', 1);
    await vi.waitFor(() => expect(library.chats[0].cloud).toMatchObject({ status: 'error', error: UNEXPECTED_ANSWER }));
    expect(sync.remote!.map((entry) => entry.title)).toEqual(['Familia']);
    expect(holder.session).not.toBeNull();
  });

  it('of the list shows an empty cloud, as any failed list does', async () => {
    const { sync } = signedInCloud();
    fake.inject('chats', { status: 200, body: { chats: [null] } });
    await holder.loginWithCredential(ADMIN.credential);
    await vi.waitFor(() => expect(sync.remote).toEqual([]));
  });
});
