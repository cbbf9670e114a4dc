// The desktop host's file-drop bridge, page side: the one module that speaks its contract to the page.
//
// Why: WebKitGTK hides the files of a native drop from the page. Its DOM dragenter/dragover/dragleave/drop
// events still fire for a file drag, but `dataTransfer.files` is empty and `types` holds only "text/uri-list"
// and "text/html" (never "Files"). So the host watches the native drag itself and dispatches one DOM event on
// `window`:
//
//   new CustomEvent('charlario:file-drag', {detail})
//   detail = {phase: 'enter'} | {phase: 'leave'} | {phase: 'drop', files: BridgedFile[]}
//
// - 'enter' once when a drag that carries local files comes over the window (again after a 'leave' if it
//   comes back); 'leave' when it goes away without dropping; 'drop' with every dropped regular file, in the
//   order of the drag (an empty list when none could be read, so the page still settles). There is no 'over':
//   the drag stays over the window from 'enter' until 'leave' or 'drop'.
// - Drags of text or links are never reported.
// - The interface listens a few hundred milliseconds after the window first shows the page. Until then the host's
//   events wait: it dispatches one only while `window.__charlarioHostListeners[type]` counts a listener, and
//   otherwise pushes it onto `window.__charlarioHostWaiting`. Subscribing counts the listener and dispatches the
//   events of its type that waited, in order, so a drop on the first frame still imports.
// - Each file's `url` reads it read-only through the host's private origin, under a fresh unguessable token:
//   `fetch(url)` for all of it, `fetch(url, {headers: {Range: 'bytes=a-b'}})` for a piece (206 with
//   Content-Range; `bytes=-n` for the last n bytes; 416 past the end), `{method: 'HEAD'}` for the size now.
//   Any other URL under /__host/ answers 404. `size` is the size in bytes at the drop.
// - `bridgedSliceUrl(file, start, end, name)` addresses bytes [start, end) of a dropped file as a resource of
//   its own: `${url}/${start}-${end}/${encodeURIComponent(name)}`. It answers with the Content-Type of `name`'s
//   extension (the archive's media types: "video/mp4" for .mp4, "audio/ogg" for .opus, …;
//   "application/octet-stream" when unknown) and Range requests relative to the slice (206 with
//   "Content-Range: bytes a-b/<end - start>", 416 past its end, HEAD). A slice that ends past the file's size now
//   answers 404. `<img src>` and `fetch` read it directly. `<video>` and `<audio>` cannot: WebKitGTK's media player
//   loads only http(s), blob: and file: addresses, so give them the object URL of the slice's bytes
//   (`URL.createObjectURL(await (await fetch(url)).blob())`), fetched when the view is shown; they seek in that.
//
// The page's own DOM drag events are NOT suppressed by the host: a file drag shows up in them too, but without
// "Files" among the types and without files. Handling that counts only drags whose types contain "Files" (as
// the workspace does) therefore never counts a host file drag twice; keep suppressing the default of dragover
// and drop for every drag, so the web view never opens what was dropped. In a browser, or anywhere without
// the host, the event never fires and DOM file drags work as usual.

/** A file dropped on the desktop window, readable at `url` (see above). Structurally the import's own type. */
export interface BridgedFile {
  readonly name: string;
  /** Bytes, at the drop. */
  readonly size: number;
  /** Media type guessed from the name ("application/zip" for .zip); empty when unknown. */
  readonly type: string;
  readonly url: string;
}

/**
 * The address of bytes [`start`, `end`) of a dropped file, served as a resource of its own typed by `name`'s
 * extension (see above). Throws a RangeError unless 0 ≤ start ≤ end ≤ `file.size` are whole numbers.
 */
export function bridgedSliceUrl(file: BridgedFile, start: number, end: number, name: string): string {
  if (!Number.isSafeInteger(start) || !Number.isSafeInteger(end) || start < 0 || end < start || end > file.size) {
    throw new RangeError(`slice ${start}-${end} is outside «${file.name}» (${file.size} bytes)`);
  }
  return `${file.url}/${start}-${end}/${encodeURIComponent(name)}`;
}

/** What the host tells the page about one native file drag. */
export type HostFileDrag =
  | { readonly phase: 'enter' }
  | { readonly phase: 'leave' }
  | { readonly phase: 'drop'; readonly files: readonly BridgedFile[] };

export const HOST_FILE_DRAG_EVENT = 'charlario:file-drag';

/** Where the host looks for listeners, and leaves the events that came before any (see above). */
interface HostMailbox {
  __charlarioHostListeners?: Record<string, number>;
  __charlarioHostWaiting?: Event[];
}

/**
 * Adds `listener` for the host's `type` events on `target` and counts it where the host looks, then dispatches the
 * events of that type that waited for a listener. Returns the function that removes it.
 */
function listenToHost(target: EventTarget, type: string, listener: (event: Event) => void): () => void {
  const mailbox = target as EventTarget & HostMailbox;
  const listeners = (mailbox.__charlarioHostListeners ??= {});
  target.addEventListener(type, listener);
  listeners[type] = (listeners[type] ?? 0) + 1;
  const waiting = mailbox.__charlarioHostWaiting ?? [];
  mailbox.__charlarioHostWaiting = waiting.filter((event) => event.type !== type);
  for (const event of waiting) if (event.type === type) target.dispatchEvent(event);
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    target.removeEventListener(type, listener);
    listeners[type] -= 1;
  };
}

function isBridgedFile(value: unknown): value is BridgedFile {
  if (typeof value !== 'object' || value === null) return false;
  const f = value as Record<string, unknown>;
  return (
    typeof f.name === 'string' &&
    typeof f.size === 'number' &&
    f.size >= 0 &&
    typeof f.type === 'string' &&
    typeof f.url === 'string'
  );
}

/** The event detail as a `HostFileDrag`, or null when it is not one (malformed details are ignored). */
export function readHostFileDrag(detail: unknown): HostFileDrag | null {
  if (typeof detail !== 'object' || detail === null) return null;
  const d = detail as Record<string, unknown>;
  if (d.phase === 'enter' || d.phase === 'leave') return { phase: d.phase };
  if (d.phase === 'drop' && Array.isArray(d.files)) {
    const files = d.files.filter(isBridgedFile).map(({ name, size, type, url }) => ({ name, size, type, url }));
    return { phase: 'drop', files };
  }
  return null;
}

/**
 * Calls `handler` for every file drag the host reports on `target` (the window), first those that waited for a
 * listener; returns the function that stops listening. Harmless where there is no host: nothing is ever reported.
 */
export function subscribeHostFileDrag(handler: (drag: HostFileDrag) => void, target: EventTarget = window): () => void {
  return listenToHost(target, HOST_FILE_DRAG_EVENT, (event) => {
    const drag = readHostFileDrag((event as CustomEvent<unknown>).detail);
    if (drag) handler(drag);
  });
}

/**
 * The event the host dispatches on `window` for its menu's "Abrir chats…" (Ctrl+O): the page opens its file
 * dialog. The host runs it as the person's gesture, so the dialog may open.
 */
export const HOST_OPEN_CHATS_EVENT = 'charlario:open-chats';

/** Calls `handler` whenever the host asks to open chats; returns the function that stops listening. */
export function subscribeHostOpenChats(handler: () => void, target: EventTarget = window): () => void {
  const listener = () => handler();
  target.addEventListener(HOST_OPEN_CHATS_EVENT, listener);
  return () => target.removeEventListener(HOST_OPEN_CHATS_EVENT, listener);
}
