// Preact adapter for TanStack Virtual's core, for the gallery's grid and lists: the windowing state lives in the
// core's Virtualizer, and this hook only creates it, passes it the latest options and redraws the view when it reports a change.
import {
  elementScroll,
  observeElementOffset,
  observeElementRect,
  Virtualizer,
  type PartialKeys,
  type VirtualizerOptions,
} from '@tanstack/virtual-core';
import { useLayoutEffect, useReducer, useState } from 'preact/hooks';

export type ElementVirtualizerOptions<TItem extends Element> = PartialKeys<
  VirtualizerOptions<HTMLElement, TItem, number>,
  'observeElementRect' | 'observeElementOffset' | 'scrollToFn'
>;

/** A virtualizer over a scrolling element, kept for the life of the calling view. */
export function useVirtualizer<TItem extends Element>(
  options: ElementVirtualizerOptions<TItem>,
): Virtualizer<HTMLElement, TItem, number> {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const resolved: VirtualizerOptions<HTMLElement, TItem, number> = {
    observeElementRect,
    observeElementOffset,
    scrollToFn: elementScroll,
    ...options,
    onChange: (instance, sync) => {
      redraw(undefined);
      options.onChange?.(instance, sync);
    },
  };
  const [instance] = useState(() => new Virtualizer<HTMLElement, TItem, number>(resolved));
  instance.setOptions(resolved);
  useLayoutEffect(() => instance._didMount(), [instance]);
  useLayoutEffect(() => instance._willUpdate());
  return instance;
}
