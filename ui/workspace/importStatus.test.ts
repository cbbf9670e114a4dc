import { describe, expect, it } from 'vitest';
import type { ImportJob } from '../import/chatLibrary';
import { dropScreenLoadLabel, percentDone } from './importStatus';

describe('percentDone', () => {
  it.each([
    [0, 0, 100],
    [0, 5, 0],
    [1, 8, 13], // 12.5 rounds up
    [57, 200, 29], // 28.5, which the floating-point quotient puts just below the half
    [1, 3, 33],
    [2, 3, 67],
    [199, 200, 100],
    [5, 5, 100],
  ])('%i of %i media files is %i %%', (loadedFiles, totalFiles, expected) => {
    expect(percentDone({ loadedFiles, totalFiles, currentFile: '' })).toBe(expected);
  });
});

describe('dropScreenLoadLabel', () => {
  const job = (progress: [number, number] | null, queued: number): ImportJob => ({
    fileName: 'a.zip',
    progress: progress && { loadedFiles: progress[0], totalFiles: progress[1], currentFile: 'x.jpg' },
    queued,
  });
  it.each([
    [job(null, 0), 'Leyendo el zip…'],
    [job(null, 2), 'Leyendo el zip… · 2 en cola'],
    [job([3, 12], 0), 'Descomprimiendo archivos 3/12'],
    [job([12, 12], 1), 'Descomprimiendo archivos 12/12 · 1 en cola'],
  ])('%o reads %s', (value, expected) => {
    expect(dropScreenLoadLabel(value)).toBe(expected);
  });
});
