// Reads a one-entry archive made on the spot, once, while the app waits for its first archive: the first
// reading of a session spends about 35 ms more in the ZIP library's directory code than the next ones in the
// desktop app's web view (its code still unoptimised). Nothing of it is kept.
import { deflatedText, warmUpChatText } from '../engine';
import { readExportArchive, releaseChatBytes, releaseMediaMap } from './archiveReader';

const NAME = 'Chat de WhatsApp con Ana.txt';

/** Reads the made archive's directory and its chat text entry as an import does. Never throws. */
export async function warmUpArchiveReader(): Promise<void> {
  try {
    const text = warmUpChatText(2);
    const deflated = await deflatedText(text);
    const size = new TextEncoder().encode(text).length;
    const archive = await readExportArchive(new File([oneEntryZip(NAME, deflated, size)], 'warm-up.zip'), undefined, 'engine');
    releaseChatBytes(archive.chatBytes);
    releaseMediaMap(archive.mediaMap);
  } catch {
    // Only a head start: the first archive does the same work itself.
  }
}

/**
 * A ZIP archive of one deflated entry: local header, data, central directory header, end record. The CRC is
 * left 0: the chat text entry is inflated by the engine, which does not check it.
 */
export function oneEntryZip(name: string, deflated: Uint8Array, size: number): Uint8Array<ArrayBuffer> {
  const nameBytes = new TextEncoder().encode(name);
  const local = 30 + nameBytes.length;
  const central = 46 + nameBytes.length;
  const zip = new Uint8Array(local + deflated.length + central + 22);
  const view = new DataView(zip.buffer);
  const common = (at: number) => {
    view.setUint16(at, 20, true); // version needed
    view.setUint16(at + 2, 0x0800, true); // UTF-8 name
    view.setUint16(at + 4, 8, true); // deflated
    view.setUint32(at + 14, deflated.length, true);
    view.setUint32(at + 18, size, true);
    view.setUint16(at + 22, nameBytes.length, true);
  };
  view.setUint32(0, 0x04034b50, true);
  common(4);
  zip.set(nameBytes, 30);
  zip.set(deflated, local);
  const dir = local + deflated.length;
  view.setUint32(dir, 0x02014b50, true);
  view.setUint16(dir + 4, 20, true); // version made by
  common(6 + dir);
  zip.set(nameBytes, dir + 46);
  const end = dir + central;
  view.setUint32(end, 0x06054b50, true);
  view.setUint16(end + 8, 1, true);
  view.setUint16(end + 10, 1, true);
  view.setUint32(end + 12, central, true);
  view.setUint32(end + 16, dir, true);
  return zip;
}
