// Preact adapter for ChatLibrary: redraws the calling view on every change of the library's state.
import { useHolder } from '../workspace/useHolder';
import type { ChatLibrary, ChatLibraryState } from './chatLibrary';

/** The library's current state; the view redraws whenever it changes. */
export function useChatLibrary(library: ChatLibrary): ChatLibraryState {
  return useHolder(library);
}
