// "Fotos y videos": the chat's photos and videos in message order under month headers, as a windowed grid:
// only the rows near view are built, so their entries are read only then.
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ParsedChat } from '../../engine/types';
import type { MediaMap } from '../../import/archiveMedia';
import { useVirtualizer } from '../useVirtualizer';
import { gridRows } from './galleryItems';
import { MediaTile } from './MediaTile';

export interface MediaGridProps {
  chat: ParsedChat;
  ids: Uint32Array;
  mediaMap: MediaMap;
  onGoToMessage: (id: number) => void;
  onOpenImage: (url: string, name: string) => void;
}

const TILE_MIN_PX = 104;
const GAP_PX = 4;
const HEADER_PX = 34;

export function MediaGrid({ chat, ids, mediaMap, onGoToMessage, onOpenImage }: MediaGridProps) {
  const scroll = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(340);
  useLayoutEffect(() => {
    const element = scroll.current;
    if (element === null) return;
    // The tiles fill the width inside the viewport's padding (and its scroll bar, which clientWidth leaves out).
    const measure = () => {
      const style = getComputedStyle(element);
      const inner = element.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
      setWidth(inner > 0 ? inner : 340);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const perRow = Math.max(2, Math.floor((width + GAP_PX) / (TILE_MIN_PX + GAP_PX)));
  const tile = Math.floor((width - GAP_PX * (perRow - 1)) / perRow);
  const rows = useMemo(() => gridRows(ids, chat.columns.timeAt, perRow), [ids, chat.columns, perRow]);
  const virtualizer = useVirtualizer<HTMLDivElement>({
    count: rows.length,
    getScrollElement: () => scroll.current,
    estimateSize: (i) => (rows[i].kind === 'month' ? HEADER_PX : tile + GAP_PX),
    overscan: 3,
  });
  // Sizes are exact, but they change with the width.
  useLayoutEffect(() => virtualizer.measure(), [tile, rows]);
  return (
    <div class="gallery-scroll" ref={scroll}>
      <div class="gallery-inner" style={{ height: `${virtualizer.getTotalSize()}px` }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index];
          return (
            <div key={item.key} class="gallery-row" style={{ transform: `translateY(${item.start}px)` }}>
              {row.kind === 'month' ? (
                <h4 class="gallery-month">{row.label}</h4>
              ) : (
                <div
                  class="gallery-tiles"
                  style={{ gridTemplateColumns: `repeat(${perRow}, ${tile}px)`, height: `${tile}px` }}
                >
                  {Array.from({ length: row.end - row.start }, (_, k) => {
                    const msg = chat.messages[ids[row.start + k]];
                    return (
                      <MediaTile
                        key={msg.id}
                        msg={msg}
                        media={msg.attachmentFileName === undefined ? undefined : mediaMap.get(msg.attachmentFileName)}
                        onGoToMessage={onGoToMessage}
                        onOpenImage={onOpenImage}
                      />
                    );
                  })}
                </div>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
