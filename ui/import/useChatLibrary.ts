// Preact adapter for ChatLibrary: redraws the calling view on every change of the library's state.
import { useEffect, useState } from 'preact/hooks';
import type { ChatLibrary, ChatLibraryState } from './chatLibrary';

/** The library's current state; the view redraws whenever it changes. */
export function useChatLibrary(library: ChatLibrary): ChatLibraryState {
  const [state, setState] = useState(library.state);
  useEffect(() => {
    // A change between the first render and this subscription would otherwise be missed.
    setState(library.state);
    return library.subscribe(() => setState(library.state));
  }, [library]);
  return state;
}
