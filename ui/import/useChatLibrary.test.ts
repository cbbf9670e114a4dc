// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { ChatLibrary } from './chatLibrary';
import { useChatLibrary } from './useChatLibrary';

vi.mock('../engine', () => ({ initEngine: async () => undefined, parseChatText: () => undefined }));

describe('useChatLibrary', () => {
  it('redraws with every new library state and unsubscribes on unmount', async () => {
    const library = new ChatLibrary({ readArchive: () => new Promise(() => undefined) });
    const unsubscribed = vi.fn();
    const subscribe = library.subscribe.bind(library);
    vi.spyOn(library, 'subscribe').mockImplementation((listener) => {
      const off = subscribe(listener);
      return () => {
        unsubscribed();
        return off();
      };
    });
    const { result, unmount } = renderHook(() => useChatLibrary(library));
    expect(result.current.job).toBeNull();

    act(() => library.addFiles([new File(['x'], 'notas.txt')]));
    expect(result.current.error).toBe('«notas.txt» no es un .zip');

    act(() => library.addFiles([new File(['x'], 'a.zip')]));
    expect(result.current).toBe(library.state);
    expect(result.current.job?.fileName).toBe('a.zip');

    unmount();
    expect(unsubscribed).toHaveBeenCalledTimes(1);
  });
});
