// Type of the emscripten ES module that the build writes into generated/.
declare module '*/generated/charlario-engine.mjs' {
  const createEngineModule: (options?: Record<string, unknown>) => Promise<unknown>;
  export default createEngineModule;
}
