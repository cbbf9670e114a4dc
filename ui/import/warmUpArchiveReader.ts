// Reads a one-entry export once while the app waits for its first archive: the first reading of a session runs
// the directory and chat text code unoptimised in the desktop app's web view. Nothing of it is kept.
import { readExportArchive, releaseMediaMap } from './archiveReader';
import { WARM_UP_ARCHIVE_BASE64 } from './warmUpArchive';

/** The archive the warm-up reads, as a picked file would hold it. */
export function warmUpArchive(): File {
  const bytes = Uint8Array.from(atob(WARM_UP_ARCHIVE_BASE64), (c) => c.charCodeAt(0));
  return new File([bytes], 'warm-up.zip', { type: 'application/zip' });
}

/** Reads the archive's directory and its chat text as an import does, and decodes the text. Never throws. */
export async function warmUpArchiveReader(): Promise<void> {
  try {
    const archive = await readExportArchive(warmUpArchive());
    archive.chatText.decode();
    releaseMediaMap(archive.mediaMap);
  } catch {
    // Only a head start: the first archive does the same work itself.
  }
}
