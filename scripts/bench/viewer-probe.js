// Page side of the chat view benchmark: injected before an import, it watches frames and measures the chat view's
// steps (first paint of a large chat, jumps, scrolling, search, filters). The same text serves the Chromium run
// (Playwright) and the desktop host run (WebDriver). Every step resolves to plain numbers in milliseconds.
(() => {
  const READY_MARK = 'charlario:chat-ready';
  const frames = [];
  let recording = false;
  let lastFrame = 0;
  const longTasks = [];
  // WebKitGTK has no long task timing: there the 2 s after a chat opens are watched by a message heartbeat.
  const hasLongTasks = (globalThis.PerformanceObserver?.supportedEntryTypes ?? []).includes('longtask');
  if (hasLongTasks) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longTasks.push({ at: entry.startTime, ms: entry.duration });
    }).observe({ entryTypes: ['longtask'] });
  }
  const tick = (t) => {
    if (recording && lastFrame > 0) frames.push(t - lastFrame);
    lastFrame = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);

  const scroller = () => document.querySelector('.chat-scroll');
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  // A timer set in a frame callback runs once that frame's style, layout and paint are done. (Not a message:
  // WebKit runs due timers before posted messages, so a message would also wait for the page's timer tasks.)
  const afterRendering = () => new Promise((resolve) => setTimeout(() => resolve(performance.now()), 0));
  /** Resolves with the time of the first frame in which `test` holds. */
  const frameWhen = async (test, timeoutMs = 20_000) => {
    const start = performance.now();
    for (;;) {
      const t = await nextFrame();
      if (test()) return t;
      if (t - start > timeoutMs) {
        const s = scroller();
        const rows = [...document.querySelectorAll('.vrow')].map((r) => r.getAttribute('data-row'));
        throw new Error(`timed out at offset ${s?.scrollTop} of ${s?.scrollHeight}, rows ${rows[0]}…${rows.at(-1)}`);
      }
    }
  };
  const atEnd = () => {
    const s = scroller();
    return !!s && s.scrollHeight - s.clientHeight - s.scrollTop < 2;
  };
  const rendered = () => document.querySelectorAll('.vrow').length;
  const visible = () => {
    const s = scroller();
    if (!s) return 0;
    const box = s.getBoundingClientRect();
    let n = 0;
    for (const row of document.querySelectorAll('.vrow')) {
      const r = row.getBoundingClientRect();
      if (r.bottom > box.top && r.top < box.bottom) n++;
    }
    return n;
  };
  const windowExcess = () => rendered() - visible();
  /** Records frames while `work` runs and a few frames after; the longest gap and long tasks. */
  const watch = async (work) => {
    frames.length = 0;
    longTasks.length = 0;
    recording = true;
    await work();
    for (let i = 0; i < 5; i++) await nextFrame();
    recording = false;
    return {
      maxFrameMs: Math.max(0, ...frames),
      maxLongTaskMs: Math.max(0, ...longTasks.map((task) => task.ms)),
      maxExcess: 0,
    };
  };
  /**
   * Watches the page for `ms` from now: the longest gap between frames (no task can be longer than it), the
   * longest stretch in which the page answered no message (a heartbeat that posts itself again as soon as it
   * runs; WebKit lets due timers go first, so a gap can span two timer tasks), and the longest task where the
   * engine times them. The worst frame gaps come with their start, in milliseconds from now, to tell what ran.
   */
  const quietAfter = (ms) =>
    new Promise((resolve) => {
      const start = performance.now();
      // The longest beat gap only: a quiet page beats hundreds of thousands of times in 2 s, too many to keep.
      let maxBeatGapMs = 0;
      const gaps = [];
      longTasks.length = 0;
      let lastBeat = start;
      let lastFrame = 0;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const now = performance.now();
        maxBeatGapMs = Math.max(maxBeatGapMs, now - lastBeat);
        lastBeat = now;
        if (now - start < ms) channel.port2.postMessage(0);
      };
      channel.port2.postMessage(0);
      const frame = (t) => {
        if (lastFrame > 0) gaps.push({ at: lastFrame - start, ms: t - lastFrame });
        lastFrame = t;
        if (t - start < ms) requestAnimationFrame(frame);
        else {
          channel.port1.close();
          const worst = gaps.sort((a, b) => b.ms - a.ms).slice(0, 5);
          resolve({
            maxFrameGapMs: worst[0]?.ms ?? 0,
            worstFrameGaps: worst.map((gap) => [Math.round(gap.at), Math.round(gap.ms)]),
            maxBeatGapMs,
            maxLongTaskMs: hasLongTasks
              ? Math.max(0, ...longTasks.filter((task) => task.at >= start).map((task) => task.ms))
              : null,
          });
        }
      };
      requestAnimationFrame(frame);
    });
  const setField = (input, value, event) => {
    const proto = input instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(input, value);
    input.dispatchEvent(new Event(event, { bubbles: true }));
  };

  window.__viewerBench = {
    /**
     * From the chat record being ready to the end of the rendering of the frame that shows the last message at
     * the bottom; then how quiet the page stays for `quietMs` after that (the work a new chat leaves for later).
     */
    async open(lastIndexAtLeast, quietMs = 2000) {
      let rendered;
      await frameWhen(() => {
        const last = document.querySelector('.vrow:last-child');
        const shown = atEnd() && !!last && Number(last.getAttribute('data-row')) >= lastIndexAtLeast;
        if (shown) rendered = afterRendering();
        return shown;
      }, 120_000);
      const painted = await rendered;
      const ready = performance.getEntriesByName(READY_MARK).at(-1);
      const excess = windowExcess();
      const after = await quietAfter(quietMs);
      return {
        openMs: painted - ready.startTime,
        excess,
        longTaskSource: hasLongTasks ? 'long task timing' : 'frame gaps',
        ...after,
      };
    },
    /** Jump to the start, then to the end, through the buttons. */
    async jumps() {
      let maxExcess = 0;
      const result = await watch(async () => {
        document.querySelector('button[aria-label="Ir al inicio del chat"]').click();
        await frameWhen(() => scroller().scrollTop === 0);
        await nextFrame();
        maxExcess = Math.max(maxExcess, windowExcess());
        document.querySelector('button[aria-label="Ir al final del chat"]').click();
        await frameWhen(atEnd);
        await nextFrame();
        maxExcess = Math.max(maxExcess, windowExcess());
      });
      return { ...result, maxExcess };
    },
    /**
     * Scrolls up through `rows` rows by the wheel, one screen per frame. A wheel the timeline does not take
     * itself (content within the element height limit) scrolls the element, as the browser would.
     */
    async scroll(rows) {
      let maxExcess = 0;
      const topRow = () => Number(document.querySelector('.vrow')?.getAttribute('data-row') ?? 0);
      const result = await watch(async () => {
        const s = scroller();
        const target = Math.max(0, topRow() - rows);
        while (topRow() > target && (s.scrollTop > 0 || topRow() > 0)) {
          const wheel = new WheelEvent('wheel', { deltaY: -s.clientHeight, bubbles: true, cancelable: true });
          if (s.dispatchEvent(wheel)) s.scrollTop = Math.max(0, s.scrollTop - s.clientHeight);
          await nextFrame();
          maxExcess = Math.max(maxExcess, windowExcess());
        }
      });
      return { ...result, maxExcess };
    },
    /**
     * Moves the scroll offset from the end to the top and back, as a drag of the thumb does; the frames until the
     * first row, then the last row, are on screen.
     */
    async drag() {
      const s = scroller();
      const onScreen = (row) => {
        const r = document.querySelector(`.vrow[data-row="${row}"]`)?.getBoundingClientRect();
        const box = s.getBoundingClientRect();
        return !!r && r.bottom > box.top && r.top < box.bottom;
      };
      // The last row of the chat is the one the list renders last once at the end.
      const lastInPlace = () => {
        const rows = [...document.querySelectorAll('.vrow')];
        const last = rows.reduce((a, b) =>
          Number(b.getAttribute('data-row')) > Number(a.getAttribute('data-row')) ? b : a,
        );
        return Math.abs(last.getBoundingClientRect().bottom - s.getBoundingClientRect().bottom) < 1;
      };
      const started = performance.now();
      s.scrollTop = 0;
      const top = await frameWhen(() => onScreen(0));
      s.scrollTop = s.scrollHeight;
      const bottom = await frameWhen(() => atEnd() && lastInPlace());
      return { topMs: top - started, endMs: bottom - top };
    },
    /**
     * Home then End as keys: the frames from the key to the frame where the target is in place and stays there
     * (two frames alike), counted after the rows on the way were measured.
     */
    async keys() {
      const s = scroller();
      const press = (key) => s.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      const placed = async (test) => {
        let frames = 0;
        let still = 0;
        let last = NaN;
        while (still < 2) {
          await nextFrame();
          frames++;
          const where = s.scrollTop;
          still = test() && where === last ? still + 1 : 0;
          last = where;
          if (frames > 600) throw new Error('the key never landed');
        }
        return frames - 2;
      };
      s.focus();
      press('Home');
      const home = await placed(() => s.scrollTop === 0 && !!document.querySelector('.vrow[data-row="0"]'));
      press('End');
      const end = await placed(atEnd);
      // Again over rows now measured: what the keys cost once heights are known.
      press('Home');
      const homeAgain = await placed(() => s.scrollTop === 0);
      press('End');
      const endAgain = await placed(atEnd);
      return { home, end, homeAgain, endAgain };
    },
    /** "Ir a una fecha" with `typed` (dd/mm/aaaa): from Enter to the frame with the day's divider at the top. */
    async jumpToDate(typed, label) {
      const button = document.querySelector('button[aria-label="Ir a una fecha"]');
      const clicked = performance.now();
      if (!document.querySelector('input[aria-label="Ir a la fecha"]')) button.click();
      const opened = await frameWhen(() => !!document.querySelector('input[aria-label="Ir a la fecha"]'));
      const input = document.querySelector('input[aria-label="Ir a la fecha"]');
      setField(input, typed, 'input');
      await nextFrame();
      const s = scroller();
      const asked = performance.now();
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      const shown = await frameWhen(() => {
        const top = s.getBoundingClientRect().top;
        return [...document.querySelectorAll('.vrow .day-chip')].some(
          (chip) =>
            chip.textContent.includes(label) && Math.abs(chip.closest('.vrow').getBoundingClientRect().top - top) < 1,
        );
      });
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      return { openMs: opened - clicked, jumpMs: shown - asked };
    },
    /** Types `query` into the chat's search field; the time from the settling delay's end to the counter. */
    async search(query, delayMs = 200) {
      const input = document.querySelector('input[aria-label="Buscar en el chat"]');
      const typed = performance.now();
      setField(input, query, 'input');
      const shown = await frameWhen(() => {
        const count = document.querySelector('.search-count');
        return !!count && count.textContent.startsWith('1 de');
      });
      const text = document.querySelector('.search-count').textContent;
      setField(input, '', 'input');
      await frameWhen(() => !document.querySelector('.search-count'));
      await new Promise((resolve) => setTimeout(resolve, delayMs + 50));
      return { searchMs: shown - typed - delayMs, counter: text };
    },
    /** Chooses the second sender in the filter; the time from the choice to the count on screen. */
    async filter() {
      const select = document.querySelector('select[aria-label="Filtrar por remitente"]');
      const chosen = performance.now();
      setField(select, select.options[1].value, 'change');
      const shown = await frameWhen(() => !!document.querySelector('.filter-count'));
      const count = document.querySelector('.filter-count').textContent;
      setField(select, '', 'change');
      await frameWhen(() => !document.querySelector('.filter-count'));
      return { filterMs: shown - chosen, count };
    },
    /** Sets day bounds that leave nothing, so the timeline goes and only the parsed chat stays; and back. */
    async hideTimeline(hidden) {
      const enter = (input, text) => {
        setField(input, text, 'input');
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      };
      enter(document.querySelector('input[aria-label="Desde"]'), hidden ? '02/01/2999' : '');
      await nextFrame();
      enter(document.querySelector('input[aria-label="Hasta"]'), hidden ? '01/01/2999' : '');
      await frameWhen(() => !!document.querySelector('.empty-state') === hidden);
    },
  };
})();
