// A value that settles: it follows its input only once the input has stayed unchanged for the delay.
import { useEffect, useState } from 'preact/hooks';

export class DebouncedValue<T> {
  private input: T;
  private settledValue: T;
  private delayMs: number;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly listeners = new Set<() => void>();

  constructor(input: T, delayMs: number) {
    this.input = input;
    this.settledValue = input;
    this.delayMs = delayMs;
  }

  /** The settled value. */
  get value(): T {
    return this.settledValue;
  }

  /** Sets the input value and the delay; either change restarts the wait. */
  set(input: T, delayMs: number = this.delayMs): void {
    if (Object.is(input, this.input) && delayMs === this.delayMs) return;
    this.input = input;
    this.delayMs = delayMs;
    this.restart();
  }

  /** Calls `listener` whenever the settled value changes; returns the unsubscribe function. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Cancels the pending timer; the settled value stays as it is. */
  dispose(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    this.listeners.clear();
  }

  private restart(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      if (Object.is(this.settledValue, this.input)) return;
      this.settledValue = this.input;
      for (const listener of [...this.listeners]) listener();
    }, this.delayMs);
  }
}

/** The settled value of `input` for a view: follows it after `delayMs` without change. */
export function useDebouncedValue<T>(input: T, delayMs: number): T {
  const [holder] = useState(() => new DebouncedValue(input, delayMs));
  const [, redraw] = useState(0);
  useEffect(() => {
    const unsubscribe = holder.subscribe(() => redraw((n) => n + 1));
    return () => {
      unsubscribe();
      holder.dispose();
    };
  }, [holder]);
  useEffect(() => holder.set(input, delayMs), [holder, input, delayMs]);
  return holder.value;
}
