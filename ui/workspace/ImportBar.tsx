// The progress bar of an import: a sliding segment until the number of media files is known, then the share read;
// and the button that cancels it.
import type { ImportJob } from '../import/chatLibrary';
import { percentDone } from './importStatus';

export function ImportBar({ job }: { job: ImportJob }) {
  if (!job.progress) return <div class="bar indeterminate" role="progressbar" />;
  const percent = percentDone(job.progress);
  return (
    <div class="bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
      <div class="bar-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}

/** Stops the archive being imported; the queue goes on with the next file. */
export function CancelImport({ onCancel }: { onCancel: () => void }) {
  return (
    <button type="button" class="import-cancel" aria-label="Cancelar importación" onClick={onCancel}>
      Cancelar
    </button>
  );
}
