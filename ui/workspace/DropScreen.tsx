// The start screen while no chat is open: the drop zone with the import status or the invitation, and the credit.
import { useRef } from 'preact/hooks';
import type { ImportJob } from '../import/chatLibrary';
import { Credits } from './Credits';
import { FilePicker } from './FilePicker';
import { CancelImport, ImportBar } from './ImportBar';
import { dropScreenLoadLabel } from './importStatus';

export interface DropScreenProps {
  job: ImportJob | null;
  error: string | null;
  dragging: boolean;
  onPick: (files: File[]) => void;
  /** Someone is signed in: imports are also kept in their cloud. */
  cloudActive: boolean;
  /** Stops the archive being imported. */
  onCancelImport?: () => void;
}

export function DropScreen({ job, error, dragging, onPick, cloudActive, onCancelImport }: DropScreenProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const open = () => {
    // A running import makes the zone inert; drops still queue through the window.
    if (!job) inputRef.current?.click();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    open();
  };

  const classes = ['dropzone', dragging && 'over', job && 'loading'].filter(Boolean).join(' ');
  return (
    <main class="drop-screen">
      {/* The zone's name says what it does, then all it shows, so what is read out matches what is seen. */}
      <span id="dropzone-action" hidden>
        Cargar los zips de chats exportados
      </span>
      <div
        id="dropzone"
        class={classes}
        role="button"
        tabIndex={0}
        aria-labelledby="dropzone-action dropzone"
        onClick={open}
        onKeyDown={onKeyDown}
      >
        {/* The spaces keep the words of neighbouring blocks apart in the zone's text; the flex box draws none. */}
        <div class="drop-icon" aria-hidden="true">
          💬
        </div>{' '}
        <h1>Charlario</h1>{' '}
        {job ? (
          <div class="load-status">
            <div class="load-name">{job.fileName}</div> <ImportBar job={job} />{' '}
            <div class="load-label">{dropScreenLoadLabel(job)}</div>
          </div>
        ) : (
          <>
            <p class="drop-title">{dragging ? 'Soltalos acá' : 'Arrastrá los .zip exportados de WhatsApp'}</p>{' '}
            <p class="drop-sub">
              podés cargar varios chats a la vez, o hacer click para elegirlos.
              <br />
              {cloudActive
                ? 'Se guardan en tu nube para volver a abrirlos desde cualquier dispositivo.'
                : 'Se procesa todo en tu compu: nada sale del navegador.'}
            </p>{' '}
            <p class="drop-hint">
              WhatsApp &gt; Chat &gt; Exportar chat &gt; <b>Incluir archivos</b>
            </p>
          </>
        )}{' '}
        {error ? <div class="drop-error">⚠️ {error}</div> : null}
        <FilePicker inputRef={inputRef} onPick={onPick} />
      </div>
      {/* Outside the zone: a control inside its button role would be a nested control, and its click a pick. */}
      {job && onCancelImport ? <CancelImport onCancel={onCancelImport} /> : null}
      <Credits compact={false} />
    </main>
  );
}
