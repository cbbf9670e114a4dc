// A windowed list of rows of one height for the gallery's audios, documents and links: only the rows near view
// are built.
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { formatClock, formatShortDate } from '../../workspace/format';
import { useVirtualizer } from '../useVirtualizer';

export interface WindowedRowsProps {
  count: number;
  rowPx: number;
  /** The row at `index`; its key is its index. */
  row: (index: number) => ComponentChildren;
  label: string;
}

export function WindowedRows({ count, rowPx, row, label }: WindowedRowsProps) {
  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer<HTMLDivElement>({
    count,
    getScrollElement: () => scroll.current,
    estimateSize: () => rowPx,
    overscan: 4,
  });
  return (
    <div class="gallery-scroll" ref={scroll}>
      <ul class="gallery-inner" aria-label={label} style={{ height: `${virtualizer.getTotalSize()}px` }}>
        {virtualizer.getVirtualItems().map((item) => (
          <li
            key={item.key}
            class="gallery-row gallery-entry"
            style={{ transform: `translateY(${item.start}px)`, height: `${rowPx}px` }}
          >
            {row(item.index)}
          </li>
        ))}
      </ul>
    </div>
  );
}

/** Who sent a message and when, as a gallery row shows it. */
export function EntryMeta({ sender, time }: { sender: string; time: Date }) {
  return (
    <span class="gallery-meta">
      {sender === '' ? null : <span class="gallery-sender">{sender}</span>}
      <span>{`${formatShortDate(time)} ${formatClock(time)}`}</span>
    </span>
  );
}

/** The small button of a row that goes to its message. */
export function GoToMessage({
  name,
  id,
  onGoToMessage,
}: {
  name: string;
  id: number;
  onGoToMessage: (id: number) => void;
}) {
  return (
    <button
      type="button"
      class="btn-icon gallery-go-row"
      aria-label={`Ir al mensaje: ${name}`}
      title="Ir al mensaje"
      onClick={() => onGoToMessage(id)}
    >
      ↗
    </button>
  );
}
