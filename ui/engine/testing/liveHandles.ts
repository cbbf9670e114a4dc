// The engine's count of what the page holds in it, for tests that check a release leaves nothing behind.
import { engineModule } from '../module';

/** Parsed chats and search indexes of their own that the engine holds now. */
export function liveEngineHandles(): number {
  return engineModule()._charlario_live_handles() >>> 0;
}
