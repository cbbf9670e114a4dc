// The column beside the chat list while no chat is on screen.
import { EmptyState } from './EmptyState';

export function NoChatColumn() {
  return (
    <main class="app">
      <EmptyState title="Elegí un chat de la lista" />
    </main>
  );
}
