// Preact adapter for SessionState: redraws the calling view whenever the session changes.
import { useEffect, useState } from 'preact/hooks';
import type { SessionSnapshot, SessionState } from './sessionState';

export function useSessionState(holder: SessionState): SessionSnapshot {
  const [state, setState] = useState(holder.state);
  useEffect(() => {
    setState(holder.state);
    return holder.subscribe(() => setState(holder.state));
  }, [holder]);
  return state;
}
