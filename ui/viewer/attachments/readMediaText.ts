// Reads an opened attachment's address as text, up to a bound.

/**
 * The first `maxBytes` bytes of the file at `url` (the whole file when shorter) decoded from UTF-8, a leading
 * byte-order mark dropped; a character cut at the bound reads as U+FFFD. Reading stops at the bound, so a huge
 * file costs no more than that.
 */
export async function readMediaText(url: string, maxBytes: number): Promise<string> {
  const response = await fetch(url);
  if (!response.ok || !response.body) throw new Error(`Error ${response.status}`);
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  try {
    while (length < maxBytes) {
      const { done, value } = await reader.read();
      if (done) break;
      const chunk = value.length > maxBytes - length ? value.subarray(0, maxBytes - length) : value;
      chunks.push(chunk);
      length += chunk.length;
    }
  } finally {
    await reader.cancel().catch(() => undefined);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  // TextDecoder drops a leading byte-order mark unless told to keep it.
  return new TextDecoder('utf-8').decode(bytes);
}
