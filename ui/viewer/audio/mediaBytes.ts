// The first or last bytes of a media file, read without holding the whole file.

/** Reads the two ends of one media file. */
export interface ByteReader {
  /** The first `count` bytes (all of them when the file is shorter). */
  head(count: number): Promise<Uint8Array>;
  /** The last `count` bytes (all of them when the file is shorter). */
  tail(count: number): Promise<Uint8Array>;
}

/** A file that has to be read through to reach its end is given up past this size. */
export const MAX_READ_THROUGH_BYTES = 256 * 1024 * 1024;

/** The ends of an in-memory file. */
export function blobBytes(blob: Blob): ByteReader {
  return {
    head: async (count) => new Uint8Array(await blob.slice(0, count).arrayBuffer()),
    tail: async (count) => new Uint8Array(await blob.slice(Math.max(0, blob.size - count)).arrayBuffer()),
  };
}

/**
 * The ends of the file at `url`. A server that answers byte ranges (the desktop host's file addresses) sends
 * just those bytes; a blob address (WebKitGTK refuses ranges on those) or a server that sends the whole file
 * is read as a stream, keeping only the bytes asked for.
 */
export function urlBytes(url: string): ByteReader {
  return {
    head: (count) => read(url, `bytes=0-${count - 1}`, (body) => firstBytes(body, count)),
    tail: (count) => read(url, `bytes=-${count}`, (body) => lastBytes(body, count)),
  };
}

async function read(
  url: string,
  range: string,
  keep: (body: ReadableStream<Uint8Array>) => Promise<Uint8Array>,
): Promise<Uint8Array> {
  const ranged = !url.startsWith('blob:');
  const response = await fetch(url, ranged ? { headers: { Range: range } } : {});
  if (!response.ok || response.body === null) throw new Error(`no pude leer el archivo (${response.status})`);
  return keep(response.body);
}

async function firstBytes(body: ReadableStream<Uint8Array>, count: number): Promise<Uint8Array> {
  const reader = body.getReader();
  const out = new Uint8Array(count);
  let held = 0;
  try {
    while (held < count) {
      const { done, value } = await reader.read();
      if (done) break;
      const part = value.subarray(0, count - held);
      out.set(part, held);
      held += part.length;
    }
  } finally {
    void reader.cancel().catch(() => undefined);
  }
  return out.subarray(0, held);
}

async function lastBytes(body: ReadableStream<Uint8Array>, count: number): Promise<Uint8Array> {
  const reader = body.getReader();
  // Chunks covering at least the last `count` bytes read so far; older ones are let go.
  const chunks: Uint8Array[] = [];
  let held = 0;
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > MAX_READ_THROUGH_BYTES) throw new Error('el archivo es demasiado grande para leerlo entero');
      chunks.push(value);
      held += value.length;
      while (chunks.length > 1 && held - chunks[0].length >= count) held -= chunks.shift()!.length;
    }
  } finally {
    void reader.cancel().catch(() => undefined);
  }
  const out = new Uint8Array(held);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out.subarray(Math.max(0, held - count));
}
