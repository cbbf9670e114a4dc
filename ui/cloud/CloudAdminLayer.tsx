// The administration panel as the root view places it: over the drop screen or the workspace, for administrators.
import type { CloudSync } from './cloudSync';
import { AdminPanel } from './AdminPanel';
import type { CloudView } from './useCloud';

export interface CloudAdminLayerProps {
  cloud: CloudView;
  sync: CloudSync;
}

export function CloudAdminLayer({ cloud, sync }: CloudAdminLayerProps) {
  if (!cloud.adminOpen || !cloud.session) return null;
  return (
    <AdminPanel
      token={cloud.session.token}
      onClose={cloud.closeAdmin}
      onOpenChat={(entry) => {
        cloud.closeAdmin();
        void sync.openRemote(entry);
      }}
      onDeleted={(entry) => sync.removeRemoteEntry(entry.id)}
    />
  );
}
