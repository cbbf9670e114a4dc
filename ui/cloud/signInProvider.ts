// The sign-in provider's client script, loaded only in cloud mode, and its button. What is relied on:
// google.accounts.id.initialize({client_id, callback}), google.accounts.id.renderButton(element, options), and
// callback({credential}) once the person has signed in.

interface ProviderIdApi {
  initialize(options: { client_id: string; callback: (answer: { credential?: string }) => void }): void;
  renderButton(element: HTMLElement, options: Record<string, unknown>): void;
}

declare global {
  interface Window {
    google?: { accounts?: { id?: ProviderIdApi } };
  }
}

let loading: Promise<ProviderIdApi> | null = null;

/** Loads the script once per page; a failed load may be tried again. */
export function loadSignInProvider(scriptUrl: string): Promise<ProviderIdApi> {
  const ready = window.google?.accounts?.id;
  if (ready) return Promise.resolve(ready);
  loading ??= new Promise<ProviderIdApi>((resolve, reject) => {
    const script = document.createElement('script');
    script.src = scriptUrl;
    script.async = true;
    script.onload = () => {
      const api = window.google?.accounts?.id;
      if (api) resolve(api);
      else reject(new Error('el script de inicio de sesión no trae lo esperado'));
    };
    script.onerror = () => reject(new Error('no se pudo cargar el script de inicio de sesión'));
    document.head.appendChild(script);
  }).catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}

/** Draws the provider's button into `element`; `onCredential` gets the credential text after a sign-in. */
export async function renderSignInButton(
  element: HTMLElement,
  scriptUrl: string,
  clientId: string,
  onCredential: (credential: string) => void,
): Promise<void> {
  const provider = await loadSignInProvider(scriptUrl);
  provider.initialize({
    client_id: clientId,
    callback: ({ credential }) => {
      if (typeof credential === 'string' && credential !== '') onCredential(credential);
    },
  });
  provider.renderButton(element, { theme: 'outline', size: 'large', text: 'signin_with', shape: 'pill', locale: 'es' });
}
