// The settling of typed queries.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { DebouncedValue } from './DebouncedValue';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('DebouncedValue', () => {
  it('starts settled on its input and follows it once the delay passes unchanged', () => {
    const v = new DebouncedValue('a', 200);
    const seen: string[] = [];
    v.subscribe(() => seen.push(v.value));
    expect(v.value).toBe('a');
    v.set('ab');
    vi.advanceTimersByTime(199);
    expect(v.value).toBe('a');
    v.set('abc'); // typing restarts the wait
    vi.advanceTimersByTime(199);
    expect(v.value).toBe('a');
    vi.advanceTimersByTime(1);
    expect(v.value).toBe('abc');
    expect(seen).toEqual(['abc']);
  });

  it('changes nothing when a query is typed and erased within the delay', () => {
    const v = new DebouncedValue('', 200);
    const listener = vi.fn();
    v.subscribe(listener);
    v.set('hola');
    vi.advanceTimersByTime(100);
    v.set('');
    vi.advanceTimersByTime(1000);
    expect(v.value).toBe('');
    expect(listener).not.toHaveBeenCalled();
  });

  it('restarts the wait when only the delay changes, and stops waiting when disposed', () => {
    const v = new DebouncedValue(1, 200);
    v.set(2);
    vi.advanceTimersByTime(150);
    v.set(2, 500);
    vi.advanceTimersByTime(499);
    expect(v.value).toBe(1);
    vi.advanceTimersByTime(1);
    expect(v.value).toBe(2);
    v.set(3);
    v.dispose();
    vi.advanceTimersByTime(1000);
    expect(v.value).toBe(2);
    expect(vi.getTimerCount()).toBe(0);
  });
});
