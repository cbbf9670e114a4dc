// The ends of a media file: ranges where the server answers them, a stream read through where it does not.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blobBytes, urlBytes } from './mediaBytes';

const FILE = Uint8Array.from({ length: 1000 }, (_, i) => i & 0xff);

/** A whole-file answer in chunks of `chunk` bytes. */
function streamed(bytes: Uint8Array, chunk: number): Response {
  let at = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(bytes.slice(at, at + chunk));
      at += chunk;
    },
  });
  return new Response(body, { status: 200 });
}

afterEach(() => vi.unstubAllGlobals());

describe('urlBytes', () => {
  it('keeps the first or last bytes of a file sent whole, however it is cut', async () => {
    for (const chunk of [1, 7, 300, 5000]) {
      vi.stubGlobal(
        'fetch',
        vi.fn(async () => streamed(FILE, chunk)),
      );
      const bytes = urlBytes('blob:file');
      expect([...(await bytes.head(10))], `chunk ${chunk}`).toEqual([...FILE.slice(0, 10)]);
      expect([...(await bytes.tail(64))], `chunk ${chunk}`).toEqual([...FILE.slice(-64)]);
      expect((await bytes.tail(5000)).length).toBe(1000);
    }
  });

  it('asks a server for the range, and no blob address', async () => {
    const fetch = vi.fn(async (_url: string, _init?: RequestInit) => new Response(FILE.slice(-64), { status: 206 }));
    vi.stubGlobal('fetch', fetch);
    expect([...(await urlBytes('charlario://app/__host/x/0-1000/a.opus').tail(64))]).toEqual([...FILE.slice(-64)]);
    await urlBytes('blob:file').head(4);
    expect(fetch.mock.calls.map(([, init]) => init?.headers)).toEqual([{ Range: 'bytes=-64' }, undefined]);
  });

  it('fails on an error answer, so the media element is trusted instead', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('', { status: 404 })),
    );
    await expect(urlBytes('charlario://app/x').head(4)).rejects.toThrow('404');
  });
});

describe('blobBytes', () => {
  it('slices both ends of a blob', async () => {
    const bytes = blobBytes(new Blob([FILE]));
    expect([...(await bytes.head(3)), ...(await bytes.tail(2))]).toEqual([0, 1, 2, 230, 231]);
  });
});
