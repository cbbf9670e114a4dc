// @vitest-environment happy-dom
// The holder hook: every new state redraws, a change before the subscription is not lost, another holder is
// followed, and unmounting unsubscribes.
import { act, renderHook } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { useHolder, type Holder } from './useHolder';

class Counter implements Holder<{ readonly count: number }> {
  state = { count: 0 };
  readonly listeners = new Set<() => void>();
  subscribe(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  bump() {
    this.state = { count: this.state.count + 1 };
    for (const listener of this.listeners) listener();
  }
}

describe('useHolder', () => {
  it('follows its holder from the first render to the unmount, and switches to another one', () => {
    const first = new Counter();
    const { result, rerender, unmount } = renderHook(({ holder }) => useHolder(holder), {
      initialProps: { holder: first },
    });
    act(() => first.bump());
    expect(result.current).toBe(first.state);

    const second = new Counter();
    second.bump();
    second.bump();
    rerender({ holder: second });
    expect(result.current.count).toBe(2);
    expect(first.listeners.size).toBe(0);
    act(() => first.bump());
    expect(result.current.count).toBe(2);

    unmount();
    expect(second.listeners.size).toBe(0);
  });

  it('does not miss a change made between the first render and its subscription', () => {
    const holder = new Counter();
    const { result } = renderHook(() => {
      const state = useHolder(holder);
      // Runs during the first render, before the hook's effect subscribes.
      if (holder.state.count === 0) holder.bump();
      return state;
    });
    expect(result.current.count).toBe(1);
  });
});
