// The in-chat search bar: the query field, the hit counter, previous and next, and clear.
import type { Ref } from 'preact';
import { shortcutLabel } from '../workspace/shortcutLabel';

export interface SearchBarProps {
  query: string;
  onQueryChange: (query: string) => void;
  resultCount: number;
  /** Index of the current hit, from 0. */
  currentResult: number;
  onNext: () => void;
  onPrev: () => void;
  onClear: () => void;
  inputRef: Ref<HTMLInputElement>;
}

export const SEARCH_PLACEHOLDER = `Buscar mensajes, personas o archivos…  (${shortcutLabel('F')} · Enter siguiente · Shift+Enter anterior)`;

export function SearchBar(props: SearchBarProps) {
  const { query, resultCount, currentResult } = props;
  const typed = query.trim() !== '';
  const none = resultCount === 0;
  const onKeyDown = (event: KeyboardEvent) => {
    // Enter also confirms an input method's composition: that one is not a hit command.
    if (event.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) props.onPrev();
      else props.onNext();
    } else if (event.key === 'Escape') {
      props.onClear();
      (event.currentTarget as HTMLInputElement).blur();
    }
  };
  return (
    <div class="searchbar">
      <span class="search-icon" aria-hidden="true">
        🔍
      </span>
      <input
        ref={props.inputRef}
        type="text"
        value={query}
        aria-label="Buscar en el chat"
        placeholder={SEARCH_PLACEHOLDER}
        onInput={(event) => props.onQueryChange((event.currentTarget as HTMLInputElement).value)}
        onKeyDown={onKeyDown}
      />
      {typed ? (
        <span class={none ? 'search-count empty' : 'search-count'} aria-live="polite">
          {none ? 'Sin coincidencias' : `${currentResult + 1} de ${resultCount}`}
        </span>
      ) : null}
      <button
        type="button"
        title="Resultado anterior (Shift+Enter)"
        aria-label="Resultado anterior"
        disabled={none}
        onClick={props.onPrev}
      >
        ↑
      </button>
      <button
        type="button"
        title="Resultado siguiente (Enter)"
        aria-label="Resultado siguiente"
        disabled={none}
        onClick={props.onNext}
      >
        ↓
      </button>
      {typed ? (
        <button type="button" title="Limpiar (Esc)" aria-label="Limpiar búsqueda" onClick={props.onClear}>
          ✕
        </button>
      ) : null}
    </div>
  );
}
