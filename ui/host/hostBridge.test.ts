// The page's side of the host's file-drop bridge: the events the host dispatches, read back.
import { describe, expect, it } from 'vitest';
import {
  bridgedSliceUrl,
  HOST_FILE_DRAG_EVENT,
  readHostFileDrag,
  subscribeHostFileDrag,
  type HostFileDrag,
} from './hostBridge';

const FILE = {
  name: 'Chat de "Ana" ñandú.zip',
  size: 2560,
  type: 'application/zip',
  url: 'charlario://app/__host/drop/' + 'ab'.repeat(32),
};

function dispatch(target: EventTarget, detail: unknown): void {
  target.dispatchEvent(new CustomEvent(HOST_FILE_DRAG_EVENT, { detail }));
}

describe('subscribeHostFileDrag', () => {
  it('hands every phase the host reports to the handler, in order', () => {
    const target = new EventTarget();
    const seen: HostFileDrag[] = [];
    subscribeHostFileDrag((drag) => seen.push(drag), target);
    dispatch(target, { phase: 'enter' });
    dispatch(target, { phase: 'leave' });
    dispatch(target, { phase: 'enter' });
    dispatch(target, { phase: 'drop', files: [FILE] });
    expect(seen).toEqual([
      { phase: 'enter' },
      { phase: 'leave' },
      { phase: 'enter' },
      { phase: 'drop', files: [FILE] },
    ]);
  });

  // The exact text the host evaluates (fileDragScript in host/src/file_drop_bridge.cc), run with `window` renamed.
  const runHostScript = (target: EventTarget, detail: string) =>
    new Function(
      'window',
      '(function(w,e){var n=w.__charlarioHostListeners;if(n&&n[e.type]>0)w.dispatchEvent(e);else' +
        '(w.__charlarioHostWaiting||(w.__charlarioHostWaiting=[])).push(e)})(window,new CustomEvent(' +
        `"charlario:file-drag",{detail:${detail}}));`,
    )(target);

  it('reads the script the host runs, quoted strings and all', () => {
    const target = new EventTarget();
    const seen: HostFileDrag[] = [];
    subscribeHostFileDrag((drag) => seen.push(drag), target);
    runHostScript(
      target,
      '{"phase":"drop","files":[{"name":"Chat de \\"Ana\\" ñandú.zip","size":2560,"type":"application/zip","url":"' +
        FILE.url +
        '"}]}',
    );
    expect(seen).toEqual([{ phase: 'drop', files: [FILE] }]);
  });

  it('gets what the host sent before anything listened, once, and keeps what comes while nothing does', () => {
    const target = new EventTarget();
    runHostScript(target, '{"phase":"enter"}');
    runHostScript(target, `{"phase":"drop","files":[${JSON.stringify(FILE)}]}`);
    const seen: HostFileDrag[] = [];
    const stop = subscribeHostFileDrag((drag) => seen.push(drag), target);
    expect(seen).toEqual([{ phase: 'enter' }, { phase: 'drop', files: [FILE] }]);

    const other: HostFileDrag[] = [];
    const stopOther = subscribeHostFileDrag((drag) => other.push(drag), target);
    expect(other).toEqual([]);
    stopOther();
    stopOther();
    runHostScript(target, '{"phase":"leave"}');
    expect(seen).toEqual([{ phase: 'enter' }, { phase: 'drop', files: [FILE] }, { phase: 'leave' }]);
    expect(other).toEqual([]);

    stop();
    runHostScript(target, '{"phase":"enter"}');
    expect(seen).toHaveLength(3);
    subscribeHostFileDrag((drag) => other.push(drag), target);
    expect(other).toEqual([{ phase: 'enter' }]);
  });

  it('stops listening when unsubscribed', () => {
    const target = new EventTarget();
    const seen: HostFileDrag[] = [];
    const stop = subscribeHostFileDrag((drag) => seen.push(drag), target);
    stop();
    dispatch(target, { phase: 'enter' });
    expect(seen).toEqual([]);
  });

  it('ignores malformed details and keeps only well-formed files', () => {
    expect(readHostFileDrag(null)).toBeNull();
    expect(readHostFileDrag('enter')).toBeNull();
    expect(readHostFileDrag({ phase: 'over' })).toBeNull();
    expect(readHostFileDrag({ phase: 'drop' })).toBeNull();
    expect(readHostFileDrag({ phase: 'drop', files: [FILE, { name: 'x' }, null, { ...FILE, size: -1 }] })).toEqual({
      phase: 'drop',
      files: [FILE],
    });
    expect(readHostFileDrag({ phase: 'drop', files: [] })).toEqual({ phase: 'drop', files: [] });
  });
});

describe('bridgedSliceUrl', () => {
  it("addresses a slice under the file's token, its name encoded as one path segment", () => {
    expect(bridgedSliceUrl(FILE, 100, 2560, 'VID-2021 #1 ñ/..mp4')).toBe(
      FILE.url + '/100-2560/VID-2021%20%231%20%C3%B1%2F..mp4',
    );
    expect(bridgedSliceUrl(FILE, 0, 0, 'a.opus')).toBe(FILE.url + '/0-0/a.opus');
  });

  it('refuses slices outside the file', () => {
    for (const [start, end] of [
      [-1, 10],
      [10, 9],
      [0, 2561],
      [0.5, 10],
      [0, Number.NaN],
    ]) {
      expect(() => bridgedSliceUrl(FILE, start, end, 'a.mp4'), `${start}-${end}`).toThrow(RangeError);
    }
  });
});
