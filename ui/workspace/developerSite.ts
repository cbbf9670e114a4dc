// The developer's site named by the credit link. Set at build time with VITE_DEVELOPER_SITE.

const DEFAULT_SITE = 'https://solandria.dev';

/** The site's address and the host name shown for it; an unusable setting falls back to the default. */
export function developerSite(setting: string | undefined): { readonly url: string; readonly host: string } {
  for (const candidate of [setting, DEFAULT_SITE]) {
    if (!candidate) continue;
    try {
      const url = new URL(candidate);
      // Only a web address may open from the credit; anything else would run in or leave the app's origin.
      if (url.protocol === 'https:' || url.protocol === 'http:') return { url: url.href, host: url.hostname };
    } catch {
      // not an address: try the default
    }
  }
  return { url: DEFAULT_SITE + '/', host: new URL(DEFAULT_SITE).hostname };
}

/** The site this build credits. */
export const DEVELOPER_SITE = developerSite(import.meta.env.VITE_DEVELOPER_SITE as string | undefined);
