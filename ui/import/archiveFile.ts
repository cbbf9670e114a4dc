// The two kinds of archive handle an import can start from, and byte access to either without loading it whole.

/**
 * A file dropped on the desktop window: the host serves its bytes read-only at `url`, answering
 * `Range: bytes=a-b` requests with 206, so large archives are read piece by piece.
 * Mirrors the workspace's bridged-file type; kept structural so either side can be built first.
 */
export interface BridgedFile {
  readonly name: string;
  /** Bytes. */
  readonly size: number;
  /** Media type as the host guessed it; may be empty. */
  readonly type: string;
  readonly url: string;
}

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

/** The whole file's bytes as a Blob (for uploads and the like); a bridged file is fetched on demand. */
export async function archiveBlob(file: ArchiveFile): Promise<Blob> {
  if (!isBridgedFile(file)) return file;
  const response = await fetch(file.url);
  if (!response.ok) throw new Error(`el archivo dejó de estar disponible (${response.status})`);
  return response.blob();
}
