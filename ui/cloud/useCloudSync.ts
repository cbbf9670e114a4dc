// Preact adapter for CloudSync: redraws the calling view whenever the stored chats or downloads change.
import { useEffect, useState } from 'preact/hooks';
import type { CloudSync, CloudSyncState } from './cloudSync';

export function useCloudSync(sync: CloudSync): CloudSyncState {
  const [state, setState] = useState(sync.state);
  useEffect(() => {
    setState(sync.state);
    return sync.subscribe(() => setState(sync.state));
  }, [sync]);
  return state;
}
