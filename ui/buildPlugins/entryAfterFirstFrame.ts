// Build step: the page starts its entry script itself, once the window has drawn the drop screen.
import type { Plugin } from 'vite';

/** How long the page waits for its first frame before it loads the entry anyway (a hidden window draws none). */
export const FIRST_FRAME_WAIT_MS = 250;

/**
 * The page's only inline script (the host's content policy allows it by its hash). A timer set inside a frame's
 * callback fires once that frame has been painted.
 */
export function entryLoader(entry: string): string {
  return (
    `(function(){var started=false;function start(){if(started)return;started=true;` +
    `var s=document.createElement('script');s.type='module';s.crossOrigin='';s.src=${JSON.stringify(entry)};` +
    `document.head.appendChild(s)}` +
    `requestAnimationFrame(function(){setTimeout(start,0)});setTimeout(start,${FIRST_FRAME_WAIT_MS})})()`
  );
}

const ENTRY_TAG = /<script type="module" crossorigin src="([^"]+)"><\/script>/g;

/**
 * A module script named by the page is fetched, compiled and run before the first paint, even a small one: that
 * held the window's first frame back by 5 to 10 ms. The built page names its entry in the loader instead.
 */
export function entryAfterFirstFrame(): Plugin {
  return {
    name: 'charlario-entry-after-first-frame',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        const tags = [...html.matchAll(ENTRY_TAG)];
        if (tags.length !== 1) throw new Error(`the built page names ${tags.length} entry scripts, expected 1`);
        return html.replace(tags[0][0], `<script>${entryLoader(tags[0][1])}</script>`);
      },
    },
  };
}
