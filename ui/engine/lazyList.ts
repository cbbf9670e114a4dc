// A read-only array whose elements are made on first read: a chat of a million messages hands out a list
// at once, and only the messages that are shown, searched or filtered ever become objects.

/**
 * An array of `length` elements where element i is `make(i)`, called on the first read of i and kept, so
 * every read gives the same object. It behaves as a frozen array for every reader (indexing, `length`,
 * iteration, the array methods, `Array.isArray`); writes throw in strict code.
 */
export function lazyList<T>(length: number, make: (index: number) => T): readonly T[] {
  // What has been made, by index. The proxy's target is an empty array, which makes the list an array for
  // `Array.isArray` and the array methods without holding a slot per element (a million holes cost megabytes).
  const made = new Map<number, T>();
  const at = (index: number): T => {
    let element = made.get(index);
    if (element === undefined && !made.has(index)) made.set(index, (element = make(index)));
    return element as T;
  };
  return new Proxy([] as T[], {
    get(target, key, receiver) {
      if (key === 'length') return length;
      const index = indexOf(key, length);
      return index < 0 ? Reflect.get(target, key, receiver) : at(index);
    },
    has(target, key) {
      return indexOf(key, length) >= 0 || Reflect.has(target, key);
    },
    getOwnPropertyDescriptor(target, key) {
      // The target's own length can report another value: it is writable (and the list refuses writes).
      if (key === 'length') return { value: length, writable: true, enumerable: false, configurable: false };
      const index = indexOf(key, length);
      if (index < 0) return Reflect.getOwnPropertyDescriptor(target, key);
      return { value: at(index), writable: false, enumerable: true, configurable: true };
    },
    ownKeys(target) {
      const keys: (string | symbol)[] = Array.from({ length }, (_, i) => String(i));
      for (const key of Reflect.ownKeys(target)) keys.push(key);
      return keys;
    },
    set: () => false,
    defineProperty: () => false,
    deleteProperty: () => false,
  });
}

/** The element index a property key names, or -1 when it names none below `length`. */
function indexOf(key: string | symbol, length: number): number {
  if (typeof key !== 'string') return -1;
  const first = key.charCodeAt(0);
  // Most other keys ("length", method names) fail here without a conversion.
  if (!(first >= 48 && first <= 57)) return -1;
  const index = Number(key);
  return Number.isInteger(index) && index < length && String(index) === key ? index : -1;
}
