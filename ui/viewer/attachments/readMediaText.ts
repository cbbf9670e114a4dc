// Reads an in-memory media reference as text.

/** The file at media reference `url` decoded from UTF-8, a leading byte-order mark dropped. */
export async function readMediaText(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Error ${response.status}`);
  // TextDecoder drops a leading byte-order mark unless told to keep it.
  return new TextDecoder('utf-8').decode(await response.arrayBuffer());
}
