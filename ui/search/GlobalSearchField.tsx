// The sidebar's one-line field for the search across all chats, with its clear button.
import type { Ref } from 'preact';
import { shortcutLabel } from '../workspace/shortcutLabel';

export interface GlobalSearchFieldProps {
  typed: string;
  onType: (text: string) => void;
  /** Where the field registers itself, so the window shortcut can focus it. */
  inputRef: Ref<HTMLInputElement>;
}

export function GlobalSearchField({ typed, onType, inputRef }: GlobalSearchFieldProps) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    onType('');
    (event.currentTarget as HTMLInputElement).blur();
  };
  return (
    <div class="sidebar-search">
      <input
        ref={inputRef}
        type="text"
        placeholder={`Buscar en todos los chats… (${shortcutLabel('K')})`}
        aria-label="Buscar en todos los chats"
        value={typed}
        onInput={(event) => onType((event.currentTarget as HTMLInputElement).value)}
        onKeyDown={onKeyDown}
      />
      {typed !== '' ? (
        <button type="button" class="btn-icon" aria-label="Limpiar búsqueda global" onClick={() => onType('')}>
          ✕
        </button>
      ) : null}
    </div>
  );
}
