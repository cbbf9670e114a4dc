// The two kinds of archive handle an import can start from, and byte access to either without loading it whole.
import type { BridgedFile } from '../host/hostBridge';

// A file dropped on the desktop window: the host serves its bytes read-only at `url`, answering
// `Range: bytes=a-b` requests with 206, so large archives are read piece by piece.
export type { BridgedFile };

/** A picked `File` (browsers, file dialogs) or a file dropped through the host's bridge. */
export type ArchiveFile = File | BridgedFile;

export function isBridgedFile(file: ArchiveFile): file is BridgedFile {
  return !(typeof Blob !== 'undefined' && file instanceof Blob) && typeof (file as BridgedFile).url === 'string';
}

/**
 * Fetches `length` bytes from `offset` of a bridged file. A server that ignores the range (200 with the whole
 * body) is tolerated by cutting the answer, so a misbehaving host costs memory, never wrong bytes.
 */
export async function fetchRange(url: string, offset: number, length: number): Promise<Uint8Array> {
  if (length <= 0) return new Uint8Array(0);
  const response = await fetch(url, { headers: { Range: `bytes=${offset}-${offset + length - 1}` } });
  if (response.status !== 206 && response.status !== 200) {
    throw new Error(`el archivo dejó de estar disponible (${response.status})`);
  }
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (response.status === 200) return bytes.subarray(offset, offset + length);
  if (bytes.length !== length) throw new Error('el archivo cambió mientras se leía');
  return bytes;
}

/**
 * Streams `length` bytes from `offset` of a bridged file from one Range request, cut to exactly that length.
 */
export function rangeStream(url: string, offset: number, length: number): ReadableStream<Uint8Array> {
  let remaining = Math.max(0, length);
  let body: ReadableStreamDefaultReader<Uint8Array> | undefined;
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      if (remaining === 0) {
        controller.close();
        return;
      }
      if (!body) {
        const response = await fetch(url, { headers: { Range: `bytes=${offset}-${offset + remaining - 1}` } });
        if (response.status !== 206 || !response.body) {
          throw new Error(`el archivo dejó de estar disponible (${response.status})`);
        }
        body = response.body.getReader();
      }
      const { done, value } = await body.read();
      if (done) throw new Error('el archivo terminó antes de lo esperado');
      const chunk = value.length > remaining ? value.subarray(0, remaining) : value;
      remaining -= chunk.length;
      controller.enqueue(chunk);
      if (remaining === 0) {
        controller.close();
        await body.cancel().catch(() => undefined);
      }
    },
    async cancel(reason) {
      await body?.cancel(reason).catch(() => undefined);
    },
  });
}

/** Random access to an archive's bytes, whichever kind of handle it is. */
export interface ByteSource {
  read(offset: number, length: number): Promise<Uint8Array>;
  stream(offset: number, length: number): ReadableStream<Uint8Array>;
}

export function byteSourceOf(file: ArchiveFile): ByteSource {
  if (isBridgedFile(file)) {
    return {
      read: (offset, length) => fetchRange(file.url, offset, length),
      stream: (offset, length) => rangeStream(file.url, offset, length),
    };
  }
  return {
    read: async (offset, length) => new Uint8Array(await file.slice(offset, offset + length).arrayBuffer()),
    stream: (offset, length) => file.slice(offset, offset + length).stream() as ReadableStream<Uint8Array>,
  };
}

/** The whole file's bytes as a Blob (for uploads and the like); a bridged file is fetched on demand. */
export async function archiveBlob(file: ArchiveFile): Promise<Blob> {
  if (!isBridgedFile(file)) return file;
  const response = await fetch(file.url);
  if (!response.ok) throw new Error(`el archivo dejó de estar disponible (${response.status})`);
  return response.blob();
}
