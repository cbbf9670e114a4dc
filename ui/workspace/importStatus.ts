// Figures and wording of an import under way, shared by the drop screen and the sidebar.
import type { ImportJob, ImportProgress } from '../import/chatLibrary';

/** Percentage of media read, a whole number rounded halves up; 100 for an archive without media. */
export function percentDone(progress: ImportProgress): number {
  const { loadedFiles, totalFiles } = progress;
  if (totalFiles === 0) return 100;
  // In whole numbers: loadedFiles / totalFiles * 100 can land just below a half in floating point (57/200).
  return Math.floor((loadedFiles * 200 + totalFiles) / (2 * totalFiles));
}

/** The drop screen's label under the bar. */
export function dropScreenLoadLabel(job: ImportJob): string {
  const base = job.progress
    ? `Descomprimiendo archivos ${job.progress.loadedFiles}/${job.progress.totalFiles}`
    : 'Leyendo el zip…';
  return job.queued > 0 ? `${base} · ${job.queued} en cola` : base;
}
