#!/usr/bin/env python3
"""The page while a very long chat is imported, in the desktop host: the archive of a chat of 8,000,000 messages
(about 480 MB of text, near the largest the app opens) is picked into the real app, and the page's frames are
watched from the pick until the chat's messages are painted. Then a second import of it is cancelled half-way.

    xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- \\
        python3 scripts/bench/long-import-host.py --app build/host-tests/bin/charlario-automation [--runs N]

Prints the import's time, the longest gap between frames (no task of the page is longer; target: none over 50 ms
while the text is inflated and parsed) and the gaps over 50 ms with their start, in milliseconds from the pick;
for the cancelled import, the time from the click on "Cancelar" to the page answering it (the button gone).
"""
from __future__ import annotations

import argparse
import time

from viewer_bench import million_archive
from charlario import CharlarioApp

# Frames of the page from now on: every gap over 50 ms, with its start in milliseconds from now.
WATCH = """
window.__importWatch = (() => {
  const start = performance.now();
  let last = start, running = true;
  const gaps = [];
  const tick = (t) => {
    if (t - last > 50) gaps.push([Math.round(last - start), Math.round(t - last)]);
    last = t;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return {
    stop() {
      running = false;
      const ready = performance.getEntriesByName('charlario:chat-ready').at(-1);
      return { gaps, readyMs: ready ? ready.startTime - start : null, nowMs: performance.now() - start };
    },
  };
})();
"""

PAINTED = "return document.querySelectorAll('.vrow').length > 0"
CANCEL = "button[aria-label='Cancelar importación']"


def wait_for(session, script: str, timeout: float, step: float = 0.02) -> float:
    """Seconds until `script` returns true, polled every `step`."""
    start = time.monotonic()
    while not session.execute(script):
        if time.monotonic() - start > timeout:
            raise SystemExit(f"timed out waiting for: {script}")
        time.sleep(step)
    return time.monotonic() - start


def import_run(app: str, archive: str) -> dict:
    with CharlarioApp(app=app) as charlario:
        charlario.wait_until_settled()
        session = charlario.session
        session.execute(WATCH)
        charlario.pick_files("input[type=file]", [archive])
        wait_for(session, PAINTED, timeout=300)
        time.sleep(0.3)  # a few frames after the paint
        return session.execute("return window.__importWatch.stop()")


def cancel_run(app: str, archive: str, after: float) -> dict:
    """Picks the archive and clicks "Cancelar" `after` seconds later: how long from sending the click to the page
    showing the import gone, and whether the click still found the import under way (a page held still by the
    import takes the click only once the import is over)."""
    with CharlarioApp(app=app) as charlario:
        charlario.wait_until_settled()
        session = charlario.session
        charlario.pick_files("input[type=file]", [archive])
        wait_for(session, f"return !!document.querySelector(\"{CANCEL}\")", timeout=60)
        time.sleep(after)
        sent = time.monotonic()
        cancelled = session.execute(
            f"const b = document.querySelector(\"{CANCEL}\"); if (!b) return false; b.click(); return true;")
        wait_for(session, f"return !document.querySelector(\"{CANCEL}\")", timeout=120, step=0.005)
        answered = (time.monotonic() - sent) * 1000
        time.sleep(0.5)
        return {"answeredMs": answered, "cancelled": cancelled, "opened": session.execute(PAINTED)}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the automation build of the host")
    parser.add_argument("--messages", type=int, default=8_000_000)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--cancel-after", type=float, default=1.0, help="seconds from the pick to the click")
    args = parser.parse_args()
    archive = million_archive(args.messages)
    for run in range(args.runs):
        watched = import_run(args.app, archive)
        gaps = watched["gaps"]
        worst = max((gap for _, gap in gaps), default=0)
        print(f"run {run + 1}: import of {args.messages:,} messages in the desktop host")
        print(f"  pick → chat ready          {watched['readyMs'] or float('nan'):8.0f} ms")
        print(f"  longest frame gap          {worst:8.0f} ms   target ≤ 50")
        print(f"  frame gaps over 50 ms      {len(gaps):8d}      {sorted(gaps, key=lambda g: -g[1])[:8]}")
        cancel = cancel_run(args.app, archive, args.cancel_after)
        outcome = "cancelled it" if cancel["cancelled"] else "came after the import had ended"
        print(f"  \"Cancelar\" {args.cancel_after:.1f} s in: answered in {cancel['answeredMs']:6.0f} ms; the click "
              f"{outcome}; chat opened: {cancel['opened']}")


if __name__ == "__main__":
    main()
