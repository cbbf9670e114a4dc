// Hands an address to the web view as a download, the way a link with a download name does.

/**
 * Starts a download of `url` saved as `fileName`. The address points at the storage service, not at the page's
 * origin: browsers may then ignore the name, and the desktop host decides through its save dialog.
 */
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
