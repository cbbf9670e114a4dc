// Benchmark baseline: read every entry's compressed bytes from the archive and inflate them with the platform's
// DecompressionStream, nothing else. Entry positions are taken from the central directory before timing.
import { BlobReader, ZipReader } from '@zip.js/zip.js';

interface Span {
  start: number;
  size: number;
  deflated: boolean;
}

/** Locates each file entry's data; not timed. */
export async function entrySpans(file: Blob): Promise<Span[]> {
  const zip = new ZipReader(new BlobReader(file), { useWebWorkers: false });
  const entries = await zip.getEntries();
  await zip.close();
  const spans: Span[] = [];
  for (const entry of entries) {
    if (entry.directory) continue;
    const header = new DataView(await file.slice(entry.offset, entry.offset + 30).arrayBuffer());
    const start = entry.offset + 30 + header.getUint16(26, true) + header.getUint16(28, true);
    spans.push({ start, size: entry.compressedSize, deflated: entry.compressionMethod === 8 });
  }
  return spans;
}

/** Inflates every entry of `file` one after another; returns milliseconds and the inflated byte count. */
export async function inflateEntriesOnly(file: Blob): Promise<{ ms: number; bytes: number; entries: number }> {
  const spans = await entrySpans(file);
  const started = performance.now();
  let bytes = 0;
  for (const span of spans) {
    let stream = file.slice(span.start, span.start + span.size).stream() as ReadableStream<Uint8Array>;
    if (span.deflated)
      stream = stream.pipeThrough(
        new DecompressionStream('deflate-raw') as ReadableWritablePair<Uint8Array, Uint8Array>,
      );
    const reader = stream.getReader();
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) bytes += chunk.value.length;
  }
  return { ms: performance.now() - started, bytes, entries: spans.length };
}
