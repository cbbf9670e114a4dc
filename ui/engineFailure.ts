// What the page shows when the engine cannot be loaded: a Spanish notice over the interface, never a blank window.

/** Puts the notice at the top of the page (once); imports then fail with the same reason. */
export function showEngineFailure(error: unknown): void {
  if (document.querySelector('.engine-failure')) return;
  const notice = document.createElement('p');
  notice.className = 'engine-failure';
  notice.setAttribute('role', 'alert');
  notice.textContent = `⚠️ ${error instanceof Error && error.message ? error.message : String(error)}. Cerrá la ventana y volvé a abrirla.`;
  // The technical reason, for whoever looks closer; the sentence above is what the user reads.
  const cause = error instanceof Error ? error.cause : undefined;
  if (cause !== undefined) notice.title = cause instanceof Error ? `${cause.name}: ${cause.message}` : String(cause);
  // Inline: the notice must show even when the style sheet is what failed to arrive.
  notice.style.cssText =
    'position:fixed;top:0;left:0;right:0;z-index:1000;margin:0;padding:10px 16px;font:14px sans-serif;' +
    'background:var(--danger,#c0392b);color:#fff;text-align:center';
  document.body.prepend(notice);
}
