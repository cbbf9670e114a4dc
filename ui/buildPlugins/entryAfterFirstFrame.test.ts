// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FIRST_FRAME_WAIT_MS, entryAfterFirstFrame, entryLoader } from './entryAfterFirstFrame';

const BUILT =
  '<head><title>x</title><script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>' +
  '<link rel="stylesheet" crossorigin href="/assets/style-AbCd1234.css"></head>';

function transform(html: string): string {
  const hook = entryAfterFirstFrame().transformIndexHtml as { handler: (html: string) => string };
  return hook.handler(html);
}

describe('the built page', () => {
  it('starts its entry from its one inline script, and keeps the style sheet', () => {
    const page = transform(BUILT);
    expect(page).not.toContain('type="module"');
    expect(page).toContain(`<script>${entryLoader('/assets/index-AbCd1234.js')}</script>`);
    expect(page).toContain('href="/assets/style-AbCd1234.css"');
  });

  it.each([
    ['no entry', '<head></head>'],
    ['two entries', BUILT.replace('</head>', '<script type="module" crossorigin src="/b.js"></script></head>')],
  ])('fails the build with %s', (_, html) => {
    expect(() => transform(html)).toThrow(/entry scripts, expected 1/);
  });
});

describe('the entry loader', () => {
  let frames: FrameRequestCallback[];
  let appended: HTMLScriptElement[];
  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    appended = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    // Recorded, not inserted: the test's document would try to fetch the script.
    vi.spyOn(document.head, 'appendChild').mockImplementation((node) => {
      appended.push(node as HTMLScriptElement);
      return node;
    });
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const started = () => appended.map((s) => [s.type, s.getAttribute('src')]);
  const runLoader = () => new Function(entryLoader('/assets/index-AbCd1234.js'))();

  it('starts the entry once, right after the first frame is painted', () => {
    runLoader();
    vi.advanceTimersByTime(10);
    expect(started()).toEqual([]);
    frames.forEach((frame) => frame(0));
    vi.advanceTimersByTime(0);
    expect(started()).toEqual([['module', '/assets/index-AbCd1234.js']]);
    vi.advanceTimersByTime(FIRST_FRAME_WAIT_MS);
    expect(started()).toHaveLength(1);
  });

  it('starts it anyway when no frame comes (a hidden window)', () => {
    runLoader();
    vi.advanceTimersByTime(FIRST_FRAME_WAIT_MS - 1);
    expect(started()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(started()).toEqual([['module', '/assets/index-AbCd1234.js']]);
  });
});
