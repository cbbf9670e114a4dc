// The sign-in screen of a cloud build: the provider's button, the last refusal, and a way to go on locally.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Credits } from '../workspace/Credits';
import { CLOUD_CONFIG } from './config';
import { renderSignInButton } from './signInProvider';

export interface LoginViewProps {
  /** Message of the last failed sign-in. */
  error: string | null;
  onCredential: (credential: string) => void;
  onUseLocal: () => void;
  clientId?: string;
  scriptUrl?: string;
}

export function LoginView({
  error,
  onCredential,
  onUseLocal,
  clientId = CLOUD_CONFIG.signInClientId,
  scriptUrl = CLOUD_CONFIG.signInScript,
}: LoginViewProps) {
  const buttonRef = useRef<HTMLDivElement>(null);
  const [unavailable, setUnavailable] = useState(false);
  // The latest handler, so the provider's callback (registered once) never calls a stale one.
  const credentialRef = useRef(onCredential);
  credentialRef.current = onCredential;

  useEffect(() => {
    const element = buttonRef.current;
    if (!element) return;
    let live = true;
    renderSignInButton(element, scriptUrl, clientId, (credential) => credentialRef.current(credential)).catch(() => {
      if (live) setUnavailable(true);
    });
    return () => {
      live = false;
      element.replaceChildren();
    };
  }, [clientId, scriptUrl]);

  return (
    <div class="drop-screen">
      <div class="login-card">
        <div class="drop-icon" aria-hidden="true">
          💬
        </div>
        <h1>Charlario</h1>
        <p class="login-hint">
          Iniciá sesión para guardar tus chats en tu nube y abrirlos desde cualquier dispositivo.
        </p>
        <div class="login-google" ref={buttonRef} />
        {unavailable ? (
          <div class="drop-error" role="alert">
            ⚠️ No pude cargar el inicio de sesión. Revisá tu conexión o seguí sin cuenta.
          </div>
        ) : null}
        {error ? (
          <div class="drop-error" role="alert">
            ⚠️ {error}
          </div>
        ) : null}
        <div class="login-divider">o</div>
        <button type="button" class="login-local" onClick={onUseLocal}>
          Seguir sin cuenta
        </button>
        <p class="login-hint">Sin cuenta, todo se procesa en tu compu: nada sale del navegador.</p>
      </div>
      <Credits compact={false} />
    </div>
  );
}
