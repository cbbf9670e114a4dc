// Who is signed in, with the administration panel (administrators only) and sign-out.
import { Avatar } from './Avatar';
import type { UserProfile } from './types';

export interface AccountBarProps {
  profile: UserProfile;
  onOpenAdmin: () => void;
  onLogout: () => void;
  /** Floats over the drop screen instead of sitting at the sidebar's foot. */
  floating: boolean;
}

export function AccountBar({ profile, onOpenAdmin, onLogout, floating }: AccountBarProps) {
  const { name, email, picture, admin } = profile;
  return (
    <div class={floating ? 'account-bar floating' : 'account-bar'}>
      <Avatar name={name} email={email} picture={picture} />
      <div class="account-info">
        <div class="account-name">{name || email}</div>
        <div class="account-email">{email}</div>
      </div>
      {admin ? (
        <button
          type="button"
          class="btn-icon"
          title="Panel de administración"
          aria-label="Panel de administración"
          onClick={onOpenAdmin}
        >
          ⚙️
        </button>
      ) : null}
      <button type="button" class="btn-icon" title="Cerrar sesión" aria-label="Cerrar sesión" onClick={onLogout}>
        ⏻
      </button>
    </div>
  );
}
