// The cloud side of the chat library: uploads on one chain, matching imports to stored chats, opening, deleting
// and forgetting stored chats, and what a sign-out or a 401 leaves behind.
import { describe, expect, it, vi } from 'vitest';
import type { ArchiveFile } from '../import/archiveFile';
import type { CloudState } from '../import/chatLibrary';
import { chatArchive, cloudLibrary } from './testing/cloudLibrary';
import { ApiError, type CloudChatEntry, type Session } from './types';

const SESSION: Session = { token: 'tok', profile: { name: 'Ana', email: 'ana@example.com', admin: false } };

const entry = (id: string, fileName: string, sizeBytes: number, title = fileName): CloudChatEntry => ({
  id,
  ownerSub: 'sub-ana',
  title,
  fileName,
  sizeBytes,
  messageCount: 2,
  uploadedAt: '2026-12-01T10:00:00Z',
});

interface UploadCall {
  token: string;
  file: ArchiveFile;
  title: string;
  messageCount: number;
  progress: (p: number) => void;
  resolve: (entry: CloudChatEntry) => void;
  reject: (error: Error) => void;
}

/** An uploader whose calls the test answers by hand. */
function manualUploads() {
  const calls: UploadCall[] = [];
  const uploadChat = vi.fn(
    (token: string, file: ArchiveFile, title: string, messageCount: number, progress?: (p: number) => void) =>
      new Promise<CloudChatEntry>((resolve, reject) =>
        calls.push({ token, file, title, messageCount, progress: progress!, resolve, reject }),
      ),
  );
  return { calls, uploadChat };
}

function signedIn(remote: CloudChatEntry[] = [], more: Parameters<typeof cloudLibrary>[0] = {}) {
  const uploads = manualUploads();
  const made = cloudLibrary({ listCloudChats: async () => remote, uploadChat: uploads.uploadChat, ...more });
  made.sync.setSession(SESSION);
  return { ...made, uploads };
}

const clouds = (library: ReturnType<typeof cloudLibrary>['library']) =>
  library.chats.map((chat): CloudState | null => chat.cloud);
const uploading = (progress: number): CloudState => ({ id: '', status: 'uploading', progress });
const synced = (id: string): CloudState => ({ id, status: 'synced', progress: 1 });

describe('uploads', () => {
  it('runs three imports one after another; the waiting badges stay at 0 until their turn', async () => {
    const { library, sync, uploads } = signedIn();
    await vi.waitFor(() => expect(sync.remote).toEqual([]));
    const files = ['a.zip', 'b.zip', 'c.zip'].map((name) => chatArchive(name));
    library.addFiles(files);
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(1));
    await vi.waitFor(() => expect(library.chats).toHaveLength(3));
    expect(clouds(library)).toEqual([uploading(0), uploading(0), uploading(0)]);

    uploads.calls[0].progress(0.4);
    expect(clouds(library)[0]).toEqual(uploading(0.4));
    // The final report of 1 arrives with the answer, which says "synced" itself: no "100 %" in between.
    uploads.calls[0].progress(1);
    expect(clouds(library)[0]).toEqual(uploading(0.4));
    expect(uploads.calls).toHaveLength(1);

    for (const [i, file] of files.entries()) {
      await vi.waitFor(() => expect(uploads.calls).toHaveLength(i + 1));
      const call = uploads.calls[i];
      expect([call.token, call.file, call.title, call.messageCount]).toEqual(['tok', file, file.name.slice(0, 1), 2]);
      call.resolve(entry(`c${i}`, file.name, file.size));
    }
    await vi.waitFor(() => expect(clouds(library)).toEqual([synced('c0'), synced('c1'), synced('c2')]));
    expect(sync.remote!.map((e) => e.id)).toEqual(['c0', 'c1', 'c2']);
  });

  it('marks an archive that matches a stored chat by name and size as synced and uploads only the others', async () => {
    const same = chatArchive('familia.zip');
    const { library, sync, uploads } = signedIn([entry('c9', 'familia.zip', same.size)]);
    await vi.waitFor(() => expect(sync.remote).toHaveLength(1));
    library.addFiles([same, chatArchive('otro nombre.zip'), chatArchive('familia.zip', ['Ana: distinto tamaño'])]);
    await vi.waitFor(() => expect(library.chats).toHaveLength(3));
    expect(clouds(library)).toEqual([synced('c9'), uploading(0), uploading(0)]);
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(1));
    expect(uploads.calls[0].file.name).toBe('otro nombre.zip');
  });

  it('shows a failure on its own badge, goes on with the chain, and retries only with a session', async () => {
    const { library, sync, uploads } = signedIn();
    library.addFiles([chatArchive('a.zip'), chatArchive('b.zip')]);
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(1));
    uploads.calls[0].reject(new ApiError('Error 500', 500));
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(2));
    uploads.calls[1].resolve(entry('c1', 'b.zip', 1));
    await vi.waitFor(() =>
      expect(clouds(library)).toEqual([{ id: '', status: 'error', progress: 0, error: 'Error 500' }, synced('c1')]),
    );

    sync.retryUpload('chat-2'); // synced: nothing to retry
    sync.retryUpload('chat-1');
    expect(clouds(library)[0]).toEqual(uploading(0));
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(3));
    uploads.calls[2].reject(new Error('sin red'));
    await vi.waitFor(() => expect(clouds(library)[0]).toMatchObject({ status: 'error', error: 'sin red' }));

    sync.setSession(null);
    sync.retryUpload('chat-1');
    expect(clouds(library)[0]).toMatchObject({ status: 'error' });
    expect(uploads.calls).toHaveLength(3);
  });

  it('after a 401 the waiting uploads still run with their token, and the list is gone', async () => {
    const { library, sync, uploads } = signedIn();
    library.addFiles([chatArchive('a.zip'), chatArchive('b.zip')]);
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(1));
    // What the root view does when the session holder's unauthorized handler ends the session.
    sync.setSession(null);
    expect(sync.remote).toBeNull();
    uploads.calls[0].reject(new ApiError('Error 401', 401));
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(2));
    expect(uploads.calls[1].token).toBe('tok');
    uploads.calls[1].resolve(entry('c1', 'b.zip', 1));
    await vi.waitFor(() =>
      expect(clouds(library)).toEqual([{ id: '', status: 'error', progress: 0, error: 'Error 401' }, synced('c1')]),
    );
    // The old session's upload does not bring back a list while nobody is signed in.
    expect(sync.remote).toBeNull();
  });

  it('uploads nothing without a session, not even after signing in later', async () => {
    const uploads = manualUploads();
    const { library, sync } = cloudLibrary({ listCloudChats: async () => [], uploadChat: uploads.uploadChat });
    library.addFiles([chatArchive('a.zip')]);
    await vi.waitFor(() => expect(library.chats).toHaveLength(1));
    sync.setSession(SESSION);
    await vi.waitFor(() => expect(sync.remote).toEqual([]));
    expect(clouds(library)).toEqual([null]);
    expect(uploads.uploadChat).not.toHaveBeenCalled();
  });

  it('keeps the entry of a chat closed during its upload in the list', async () => {
    const { library, sync, uploads } = signedIn();
    library.addFiles([chatArchive('a.zip')]);
    await vi.waitFor(() => expect(uploads.calls).toHaveLength(1));
    library.removeChat('chat-1');
    uploads.calls[0].resolve(entry('c1', 'a.zip', 1));
    await vi.waitFor(() => expect(sync.remote!.map((e) => e.id)).toEqual(['c1']));
  });
});

describe('stored chats', () => {
  it('downloads once, imports as synced, then only selects the open copy', async () => {
    const stored = entry('c5', 'familia.zip', 10, 'Familia');
    let finish: (bytes: Uint8Array) => void = () => undefined;
    const download = vi.fn(() => new Promise<Uint8Array>((resolve) => (finish = resolve)));
    const { library, sync } = signedIn([stored], { downloadCloudArchive: download });
    library.addFiles([chatArchive('local.zip')]);
    await vi.waitFor(() => expect(library.chats).toHaveLength(1));

    void sync.openRemote(stored);
    void sync.openRemote(stored);
    expect([...sync.downloading]).toEqual(['c5']);
    expect(download).toHaveBeenCalledTimes(1);
    expect(download).toHaveBeenCalledWith('tok', stored);
    finish(new TextEncoder().encode('Ana: hola\nBeto: chau\nAna: ¿y?'));
    await vi.waitFor(() => expect(library.chats).toHaveLength(2));
    expect(sync.downloading.size).toBe(0);
    expect(library.chats[1]).toMatchObject({ fileName: 'familia.zip', cloud: synced('c5') });
    expect(library.activeId).toBe('chat-2');

    library.setActiveId('chat-1');
    await sync.openRemote(stored);
    expect(library.activeId).toBe('chat-2');
    expect(download).toHaveBeenCalledTimes(1);
  });

  it('puts a failed download or deletion in the library error', async () => {
    const stored = entry('c5', 'familia.zip', 10, 'Familia');
    const { library, sync } = signedIn([stored], {
      downloadCloudArchive: async () => {
        throw new ApiError('No pude descargar «Familia»', 404);
      },
      deleteCloudChat: async () => {
        throw new ApiError('No es tuyo', 403);
      },
    });
    await sync.openRemote(stored);
    expect(library.error).toBe('No pude descargar «Familia»');
    expect(sync.downloading.size).toBe(0);
    await sync.deleteRemote(stored);
    expect(library.error).toBe('No es tuyo');
  });

  it('deleting a stored chat that is open removes its badge and keeps it open', async () => {
    const file = chatArchive('familia.zip');
    const deleteCloudChat = vi.fn(async () => undefined);
    const stored = entry('c9', 'familia.zip', file.size);
    const { library, sync } = signedIn([stored, entry('c10', 'x.zip', 1)], { deleteCloudChat });
    await vi.waitFor(() => expect(sync.remote).toHaveLength(2));
    library.addFiles([file]);
    await vi.waitFor(() => expect(clouds(library)).toEqual([synced('c9')]));
    await sync.deleteRemote(stored);
    expect(deleteCloudChat).toHaveBeenCalledWith('tok', 'sub-ana', 'c9');
    expect(clouds(library)).toEqual([null]);
    expect(library.chats).toHaveLength(1);
    expect(sync.remote!.map((e) => e.id)).toEqual(['c10']);
  });

  it('lists an empty cloud when listing fails and drops a list that answers after the session changed', async () => {
    const failing = cloudLibrary({ listCloudChats: async () => Promise.reject(new ApiError('Error 500', 500)) });
    failing.sync.setSession(SESSION);
    await vi.waitFor(() => expect(failing.sync.remote).toEqual([]));
    expect(failing.library.error).toBeNull();

    let answer: (chats: CloudChatEntry[]) => void = () => undefined;
    const late = cloudLibrary({ listCloudChats: () => new Promise((resolve) => (answer = resolve)) });
    late.sync.setSession(SESSION);
    late.sync.setSession(null);
    answer([entry('c1', 'a.zip', 1)]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(late.sync.remote).toBeNull();
  });

  it('signing out forgets the list and keeps every badge', async () => {
    const file = chatArchive('familia.zip');
    const { library, sync } = signedIn([entry('c9', 'familia.zip', file.size)]);
    await vi.waitFor(() => expect(sync.remote).toHaveLength(1));
    library.addFiles([file]);
    await vi.waitFor(() => expect(clouds(library)).toEqual([synced('c9')]));
    sync.setSession(null);
    expect(sync.remote).toBeNull();
    expect(clouds(library)).toEqual([synced('c9')]);
    await sync.openRemote(entry('c9', 'familia.zip', file.size));
    expect(library.chats).toHaveLength(1);
  });
});

describe('cloud status changes', () => {
  it('keep the chat text as it is, undecoded', async () => {
    const { library, sync } = signedIn();
    library.addFiles([chatArchive('a.zip')]);
    await vi.waitFor(() => expect(library.chats).toHaveLength(1));
    const before = library.chats[0];
    const decode = vi.spyOn(before.chatText, 'decode');
    sync.setCloudState(before.id, uploading(0.5));
    expect(decode).not.toHaveBeenCalled();
    expect(library.chats[0].cloud).toEqual(uploading(0.5));
    expect(library.chats[0].chatText).toBe(before.chatText);
  });
});
