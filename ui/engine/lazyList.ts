// A read-only array whose elements are made on first read: a chat of a million messages hands out a list
// at once, and only the messages that are shown, searched or filtered ever become objects.

/**
 * An array of `length` elements where element i is `make(i)`, called on the first read of i and kept, so
 * every read gives the same object. It behaves as a frozen array for every reader (indexing, `length`,
 * iteration, the array methods, `Array.isArray`); writes throw in strict code.
 */
export function lazyList<T>(length: number, make: (index: number) => T): readonly T[] {
  // The proxy's target holds what has been made; its own length must be the list's (a proxy may not
  // report another one).
  const made: T[] = new Array<T>(length);
  const at = (index: number): T => {
    if (!(index in made)) made[index] = make(index);
    return made[index];
  };
  return new Proxy(made, {
    get(target, key, receiver) {
      const index = indexOf(key, length);
      return index < 0 ? Reflect.get(target, key, receiver) : at(index);
    },
    has(target, key) {
      return indexOf(key, length) >= 0 || Reflect.has(target, key);
    },
    getOwnPropertyDescriptor(target, key) {
      const index = indexOf(key, length);
      if (index >= 0) at(index);
      return Reflect.getOwnPropertyDescriptor(target, key);
    },
    ownKeys(target) {
      const keys: (string | symbol)[] = Array.from({ length }, (_, i) => String(i));
      for (const key of Reflect.ownKeys(target)) if (indexOf(key, length) < 0) keys.push(key);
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
