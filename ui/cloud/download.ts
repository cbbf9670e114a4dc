// Hands a stored archive to the web view as a download, the way a link with a download name does.

/** How long a saved archive's address stays valid: the web view has long started reading it by then. */
const SAVE_URL_LIFETIME_MS = 60_000;

/** Starts a download of `url` saved as `fileName`. */
export function startDownload(url: string, fileName: string): void {
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener noreferrer';
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
}

/**
 * Saves an archive's bytes as `fileName`. The bytes are handed over from the page's own origin: a download name on
 * an address of the storage service (another origin) is ignored by browsers, and the desktop host sends links to
 * other origins to the system's browser; a page address goes through the web view's download and its save dialog.
 */
export function saveArchive(bytes: Uint8Array, fileName: string): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'application/zip' }));
  startDownload(url, fileName);
  setTimeout(() => URL.revokeObjectURL(url), SAVE_URL_LIFETIME_MS);
}
