// Test-only page: exposes the import pieces to browser tests and benchmarks; never part of the shipped build.
import { initEngine } from '../../engine';
import { readExportArchive, releaseMediaMap } from '../../import/archiveReader';
import { ChatLibrary } from '../../import/chatLibrary';
import { entrySpans, inflateEntriesOnly } from './rawInflate';

const harness = { ChatLibrary, initEngine, readExportArchive, releaseMediaMap, inflateEntriesOnly, entrySpans };

declare global {
  interface Window {
    harness: typeof harness;
  }
}

window.harness = harness;
document.body.dataset.ready = 'true';
