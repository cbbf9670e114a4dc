// Page side of the all-chats search benchmark: types queries into the sidebar's field of the running app and times
// each from the firing of the 200 ms settling timer to the laid-out results. The same text serves the Chromium run
// (Playwright) and the desktop host run (WebDriver). Evaluates to an async function (queries, runs) → figures in ms.
(async (queries, runs) => {
  const field = document.querySelector('input[aria-label="Buscar en todos los chats"]');
  const list = document.querySelector('.sidebar-list');
  if (!field || !list) throw new Error('no search field or list: is a chat open?');
  const SETTLE_MS = 200;
  const nativeSetTimeout = window.setTimeout;
  let fired = 0;
  // The settling timer is the one 200 ms timer a keystroke starts; note when it fires.
  window.setTimeout = function (fn, delay, ...rest) {
    if (delay !== SETTLE_MS || typeof fn !== 'function') return nativeSetTimeout.call(window, fn, delay, ...rest);
    return nativeSetTimeout.call(window, (...args) => {
      fired = performance.now();
      return fn(...args);
    }, delay, ...rest);
  };
  const type = (text) => {
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  // Resolves once `ready()` holds after a change of the list, with the time after a forced layout.
  const changed = (ready) =>
    new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (!ready()) return;
        void list.offsetHeight;
        const end = performance.now();
        observer.disconnect();
        resolve(end);
      });
      observer.observe(list, { childList: true, subtree: true, characterData: true });
    });
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const figures = [];
  try {
    for (const query of queries) {
      const times = [];
      for (let r = 0; r < runs; r++) {
        if (!list.querySelector('.chat-item')) {
          const back = changed(() => list.querySelector('.chat-item'));
          type('');
          await back;
        }
        const shown = changed(() => list.querySelector('.global-section, .global-empty'));
        type(query);
        const end = await shown;
        times.push(end - fired);
      }
      figures.push({
        query,
        ms: median(times),
        min: Math.min(...times),
        hits: list.querySelector('.global-count')?.textContent ?? '0',
        people: list.querySelectorAll('.person-row').length,
        rows: list.querySelectorAll('.hit-row').length,
      });
    }
  } finally {
    window.setTimeout = nativeSetTimeout;
  }
  return figures;
})
