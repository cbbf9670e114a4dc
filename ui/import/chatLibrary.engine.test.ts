// The chat library over the real engine: every open chat holds exactly one engine handle, released with it.
import { describe, expect, it, vi } from 'vitest';
import { chatTextSource } from '../engine/chatTextSource';
import { initEngine } from '../engine/module';
import { setIndexSliceScheduler } from '../engine/searchText';
import { liveEngineHandles } from '../engine/testing/liveHandles';
import type { ArchiveFile } from './archiveFile';
import { emptyMediaMap } from './archiveMedia';
import { ChatLibrary } from './chatLibrary';

const TEXTS: Record<string, string> = {
  'a.zip': '03/08/21, 12:30 - Ana: zanahoria\n04/08/21, 12:31 - Juan: mañana\n',
  'b.zip': '03/08/21, 12:30 - Lucía: che\n',
  'vacio.zip': 'sin encabezados\n',
};

const file = (name: string): ArchiveFile => ({ name, type: 'application/zip', size: 1, url: `bridge://${name}` });

describe('the chat library over the engine', () => {
  it('releases the engine handle of a chat parsed again, closed, refused or open when it ends', async () => {
    await initEngine();
    const slices: (() => void)[] = [];
    setIndexSliceScheduler((slice) => slices.push(slice));
    const painted: (() => void)[] = [];
    const library = new ChatLibrary({
      readArchive: async (archive) => ({
        chatText: chatTextSource(TEXTS[archive.name]),
        txtFileName: '_chat.txt',
        mediaMap: emptyMediaMap(),
      }),
      parser: { ready: initEngine },
      afterPaint: (task) => painted.push(task),
    });
    const before = liveEngineHandles();
    try {
      library.addFiles([file('a.zip'), file('b.zip'), file('vacio.zip')]);
      await vi.waitFor(() => expect(library.job === null && library.chats.length === 2).toBe(true));
      expect(library.error).toBe('«vacio.zip»: no encontré mensajes en el .txt');
      expect(liveEngineHandles()).toBe(before + 2);
      // The indexes are built once painted, a slice at a time.
      for (const task of painted.splice(0)) task();
      while (slices.length > 0) slices.shift()?.();
      const first = library.chats[0];
      expect(first.searchIndex.hits('zanahoria', 20)).toEqual({ count: 1, first: new Uint32Array([0]) });

      await library.setDateOrder(first.id, 'MDY');
      // The view reads the replaced rows while it swaps them for the new ones, so they go once it has drawn.
      expect(first.parsed.messages[0].text).toBe('zanahoria');
      expect(liveEngineHandles()).toBe(before + 3);
      for (const task of painted.splice(0)) task();
      expect(liveEngineHandles()).toBe(before + 2);
      // From then on the replaced record is gone for good: reading it is a fault, not an empty message.
      expect(() => first.parsed.messages[1]).toThrow('read after dispose');
      expect(() => first.searchIndex.find('zanahoria')).toThrow('read after dispose');
      expect(library.chats[0].parsed.messages[1].text).toBe('mañana');

      library.removeChat(library.chats[1].id);
      expect(liveEngineHandles()).toBe(before + 1);
      while (slices.length > 0) slices.shift()?.();
      expect(library.chats[0].searchIndex.hits('manana', 20).count).toBe(1);
      // A chat parsed again just before the end: its old handle goes with the library, painted or not.
      await library.setDateOrder(library.chats[0].id, 'DMY');
      expect(liveEngineHandles()).toBe(before + 2);
    } finally {
      library.dispose();
      setIndexSliceScheduler((slice) => setTimeout(slice, 0));
    }
    expect(liveEngineHandles()).toBe(before);
  });
});
