// Build-time settings of the cloud mode. All empty in the shipped build, which therefore never signs in nor sends
// a request; a build made with VITE_SIGNIN_CLIENT_ID gets the cloud library, provided its addresses are secure.

/** Where the sign-in provider's client script lives unless the build names another. */
export const DEFAULT_SIGNIN_SCRIPT = 'https://accounts.google.com/gsi/client';

export interface CloudConfig {
  /** Identifier of this client at the sign-in provider; "" turns the cloud mode off. */
  readonly signInClientId: string;
  /** Yes exactly when `signInClientId` is not empty. */
  readonly cloudEnabled: boolean;
  /** Absolute origin (and optional path) of the service, without a trailing slash; requests go to `{base}/api/…`. */
  readonly apiBase: string;
  /** Address of the provider's client script, loaded only in cloud mode. */
  readonly signInScript: string;
}

/** Loopback names: plain http stays on the machine there (the tests' fake service listens on 127.0.0.1). */
function isLoopback(hostname: string): boolean {
  return hostname === 'localhost' || hostname === '[::1]' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(hostname);
}

/** Whether `address` is absolute and https, or http on loopback: the only addresses the cloud side talks to. */
export function isSecureAddress(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  return url.protocol === 'https:' || (url.protocol === 'http:' && isLoopback(url.hostname));
}

/**
 * Reads the settings from build-time variables; missing ones count as empty. A service or sign-in script at an
 * address that is not secure turns the cloud mode off: tokens and archives never travel in the clear.
 */
export function cloudConfigFrom(env: Record<string, string | boolean | undefined>): CloudConfig {
  const text = (name: string) => {
    const value = env[name];
    return typeof value === 'string' ? value.trim() : '';
  };
  const signInClientId = text('VITE_SIGNIN_CLIENT_ID');
  const apiBase = text('VITE_CLOUD_API_BASE').replace(/\/+$/, '');
  const signInScript = text('VITE_SIGNIN_SCRIPT') || DEFAULT_SIGNIN_SCRIPT;
  // An empty base means the page's own origin, which served the page itself.
  const secure = (apiBase === '' || isSecureAddress(apiBase)) && isSecureAddress(signInScript);
  return { signInClientId, cloudEnabled: signInClientId !== '' && secure, apiBase, signInScript };
}

export const CLOUD_CONFIG: CloudConfig = cloudConfigFrom(import.meta.env);
