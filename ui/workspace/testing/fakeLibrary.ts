// A chat library whose archive reads the test finishes by hand, with a parser that counts lines as messages.
import { vi } from 'vitest';
import type { ArchiveFile } from '../../import/archiveFile';
import type { ExportArchive, ImportProgress } from '../../import/archiveReader';
import { ChatLibrary } from '../../import/chatLibrary';
import { textSource } from '../../import/testing/textSource';
import { mediaMapOf } from '../../import/testing/mediaMapOf';

interface PendingRead {
  resolve(archive: ExportArchive): void;
  reject(error: Error): void;
  onProgress(progress: ImportProgress): void;
}

export function fakeLibrary() {
  const reads = new Map<string, PendingRead>();
  let ids = 0;
  const library = new ChatLibrary({
    readArchive: (file, onProgress) =>
      new Promise<ExportArchive>((resolve, reject) => reads.set(file.name, { resolve, reject, onProgress })),
    releaseMedia: () => undefined,
    parser: { ready: async () => undefined },
    now: () => 1e9,
    newId: () => `chat-${++ids}`,
  });

  const read = async (name: string): Promise<PendingRead> => {
    await vi.waitFor(() => {
      if (!reads.has(name)) throw new Error(`${name} is not being read`);
    });
    return reads.get(name)!;
  };

  return {
    library,
    /** Waits until `name` is being read, then completes it with `lines` as the chat text of chat `title`. */
    async finish(name: string, title: string, lines: readonly string[], media: readonly string[] = []) {
      (await read(name)).resolve({
        chatText: textSource(lines.join('\n')),
        txtFileName: `Chat de WhatsApp con ${title}.txt`,
        mediaMap: mediaMapOf(media.map((key) => [key, `blob:test/${key}`])),
      });
    },
    async fail(name: string, message: string) {
      (await read(name)).reject(new Error(message));
    },
    async progress(name: string, loadedFiles: number, totalFiles: number) {
      (await read(name)).onProgress({ loadedFiles, totalFiles, currentFile: `f${loadedFiles}` });
    },
  };
}

export const zipFile = (name: string): ArchiveFile => new File(['PK'], name, { type: 'application/zip' });

/** A drag event as the window sees it; `types` holds "Files" for a file drag. */
export function dragEvent(type: string, types: readonly string[], files: readonly File[] = []): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { types, files } });
  return event;
}
