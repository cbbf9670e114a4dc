// The maker's lockup in its two versions; the credit shows the one that suits the appearance.
// Built as files of their own (never inlined), so the host serves them under their hashed names.
import onDarkUrl from './assets/solandria-lockup-ondark.svg';
import onLightUrl from './assets/solandria-lockup-onlight.svg';

/** Absolute URL of the lockup drawn for light backgrounds (role `on-light`). */
export const LOGO_ON_LIGHT: string = onLightUrl;
/** Absolute URL of the lockup drawn for dark backgrounds (role `on-dark`). */
export const LOGO_ON_DARK: string = onDarkUrl;
