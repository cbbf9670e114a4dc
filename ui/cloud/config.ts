// Build-time settings of the cloud mode. All empty in the shipped build, which therefore never signs in nor sends
// a request; a build made with VITE_SIGNIN_CLIENT_ID gets the cloud library.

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

/** Reads the settings from build-time variables; missing ones count as empty. */
export function cloudConfigFrom(env: Record<string, string | boolean | undefined>): CloudConfig {
  const text = (name: string) => {
    const value = env[name];
    return typeof value === 'string' ? value.trim() : '';
  };
  const signInClientId = text('VITE_SIGNIN_CLIENT_ID');
  return {
    signInClientId,
    cloudEnabled: signInClientId !== '',
    apiBase: text('VITE_CLOUD_API_BASE').replace(/\/+$/, ''),
    signInScript: text('VITE_SIGNIN_SCRIPT') || DEFAULT_SIGNIN_SCRIPT,
  };
}

export const CLOUD_CONFIG: CloudConfig = cloudConfigFrom(import.meta.env);
