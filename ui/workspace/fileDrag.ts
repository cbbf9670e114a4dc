// Window-wide file dragging: which drags count, the enter/leave counter, and the wiring to the window and the host.
import type { ArchiveFile } from '../import/archiveFile';
import type { HostFileDrag } from '../host/hostBridge';

/** True when a drag carries files; text and links never do. */
export function carriesFiles(data: DataTransfer | null | undefined): boolean {
  const types = data?.types;
  if (!types) return false;
  // Older engines hand out a DOMStringList, which has `contains` but no `includes`.
  return Array.prototype.indexOf.call(types, 'Files') >= 0;
}

/**
 * Whether files are being dragged over the window. Enter and leave arrive for every element the pointer
 * crosses, so a counter of unmatched enters tells when the pointer has really left. Drags reported by the host
 * (where the web view hides dropped files from the page) come as one enter and one leave and are kept apart.
 */
export class FileDragTracker {
  private counter = 0;
  private hostOver = false;
  private readonly listeners = new Set<() => void>();

  get dragging(): boolean {
    return this.counter > 0 || this.hostOver;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A document drag entered an element; only file drags count. */
  enter(withFiles: boolean): void {
    if (withFiles) this.change(() => (this.counter += 1));
  }

  /** A document drag left an element. */
  leave(): void {
    if (this.counter > 0) this.change(() => (this.counter -= 1));
  }

  /** Anything was dropped: the drag is over, whatever the counter says. */
  drop(): void {
    this.change(() => {
      this.counter = 0;
      this.hostOver = false;
    });
  }

  hostEnter(): void {
    this.change(() => (this.hostOver = true));
  }

  hostLeave(): void {
    this.change(() => (this.hostOver = false));
  }

  private change(apply: () => void): void {
    const before = this.dragging;
    apply();
    if (this.dragging !== before) for (const listener of [...this.listeners]) listener();
  }
}

/** Subscribes to the host's file drags; returns the function that unsubscribes. */
export type SubscribeHostFileDrag = (handler: (drag: HostFileDrag) => void) => () => void;

/**
 * Listens to the window's drag events and, when given, the host's file drags. Every drop's default is
 * suppressed so the web view never opens a dropped file or inserts dropped text; dropped files, in their order,
 * go to `onFiles`. Returns the function that stops listening.
 */
export function listenForFileDrags(
  win: Window,
  tracker: FileDragTracker,
  onFiles: (files: ArchiveFile[]) => void,
  subscribeHost?: SubscribeHostFileDrag,
): () => void {
  const onEnter = (event: DragEvent) => {
    event.preventDefault();
    tracker.enter(carriesFiles(event.dataTransfer));
  };
  const onOver = (event: DragEvent) => event.preventDefault();
  const onLeave = () => tracker.leave();
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    tracker.drop();
    const files = event.dataTransfer?.files;
    if (files && files.length > 0) onFiles([...files]);
  };
  // Capture, so an element that stops a drag event on its way cannot leave the counter behind.
  const options = { capture: true };
  win.addEventListener('dragenter', onEnter, options);
  win.addEventListener('dragover', onOver, options);
  win.addEventListener('dragleave', onLeave, options);
  win.addEventListener('drop', onDrop, options);

  const unsubscribeHost = subscribeHost?.((drag) => {
    if (drag.phase === 'enter') tracker.hostEnter();
    else if (drag.phase === 'leave') tracker.hostLeave();
    else {
      tracker.drop();
      if (drag.files.length > 0) onFiles([...drag.files]);
    }
  });

  return () => {
    win.removeEventListener('dragenter', onEnter, options);
    win.removeEventListener('dragover', onOver, options);
    win.removeEventListener('dragleave', onLeave, options);
    win.removeEventListener('drop', onDrop, options);
    unsubscribeHost?.();
  };
}
