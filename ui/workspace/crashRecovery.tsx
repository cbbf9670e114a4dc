// The page loaded again after its process died: the desktop host reloads it with "?recovered", and the page tells
// the person that the chats that were open are gone (they lived in the dead process's memory only).
import { render } from 'preact';
import { RecoveryNotice } from './RecoveryNotice';

/** The query the host adds to the page's address when it reloads the page after a crash. */
export const RECOVERED_QUERY = 'recovered';

/**
 * Whether this load follows a crash. The query is taken off the address at once, so a later reload of the page
 * by the person does not say it again.
 */
export function takeRecoveredFlag(location: Location = window.location, history: History = window.history): boolean {
  const params = new URLSearchParams(location.search);
  if (!params.has(RECOVERED_QUERY)) return false;
  params.delete(RECOVERED_QUERY);
  const search = params.toString();
  history.replaceState(history.state, '', location.pathname + (search ? `?${search}` : '') + location.hash);
  return true;
}

/** Shows the recovery notice over the interface when this load follows a crash; nothing otherwise. */
export function showRecoveryNoticeIfRecovered(): void {
  if (!takeRecoveredFlag()) return;
  const host = document.createElement('div');
  document.body.prepend(host);
  render(
    <RecoveryNotice
      onClose={() => {
        render(null, host);
        host.remove();
      }}
    />,
    host,
  );
}
