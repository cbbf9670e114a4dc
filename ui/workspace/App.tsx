// Root view, for now only the static drop screen so the page shows its start state.
// The workspace (drag and drop, file picker, sidebar, chat view) replaces this file.
import { LOGO_ON_DARK, LOGO_ON_LIGHT } from './logos';

const SITE = 'solandria.dev';

export function App() {
  return (
    <div class="drop-screen">
      <div class="dropzone" role="button" tabIndex={0} aria-label="Cargar los zips de chats exportados">
        <div class="drop-icon" aria-hidden="true">
          💬
        </div>
        <h1>Charlario</h1>
        <p class="drop-title">Arrastrá los .zip exportados de WhatsApp</p>
        <p class="drop-sub">
          podés cargar varios chats a la vez, o hacer click para elegirlos.
          <br />
          Se procesa todo en tu compu: nada sale del navegador.
        </p>
        <p class="drop-hint">
          WhatsApp &gt; Chat &gt; Exportar chat &gt; <b>Incluir archivos</b>
        </p>
      </div>
      <a
        class="credits"
        href={`https://${SITE}`}
        target="_blank"
        rel="noopener noreferrer"
        aria-label={`Desarrollado por solandria — ${SITE}`}
      >
        <span class="credits-label">desarrollo</span>
        <img class="credits-logo on-light" src={LOGO_ON_LIGHT} alt="solandria" />
        <img class="credits-logo on-dark" src={LOGO_ON_DARK} alt="solandria" />
        <span class="credits-url">{SITE}</span>
      </a>
    </div>
  );
}
