import { describe, expect, it } from 'vitest';
import { lazyList } from './lazyList';

describe('lazyList', () => {
  it('makes each element once, on its first read', () => {
    const made: number[] = [];
    const list = lazyList(5, (i) => {
      made.push(i);
      return { i };
    });
    expect(made).toEqual([]);
    expect(list[3]).toBe(list[3]);
    expect(list.at(-1)).toEqual({ i: 4 });
    expect(made).toEqual([3, 4]);
  });

  it('reads as the array it stands for', () => {
    const list = lazyList(4, (i) => ({ i }));
    const plain = [0, 1, 2, 3].map((i) => ({ i }));
    expect(Array.isArray(list)).toBe(true);
    expect(list).toEqual(plain);
    expect([...list]).toEqual(plain);
    expect(list.filter(({ i }) => i % 2 === 1).map(({ i }) => i)).toEqual([1, 3]);
    expect(Object.keys(list)).toEqual(['0', '1', '2', '3']);
    expect(JSON.stringify(list)).toBe(JSON.stringify(plain));
    // Keys that look like positions but are none of them.
    for (const key of ['4', '-1', '01', '1.5', '1e0', ' 1'])
      expect((list as unknown as Record<string, unknown>)[key]).toBeUndefined();
  });

  it('refuses writes', () => {
    const list = lazyList(2, (i) => ({ i })) as unknown as { i: number }[];
    expect(() => (list[0] = { i: 9 })).toThrow(TypeError);
    expect(() => list.push({ i: 2 })).toThrow(TypeError);
    expect(list.length).toBe(2);
    expect(list[0]).toEqual({ i: 0 });
  });
});
