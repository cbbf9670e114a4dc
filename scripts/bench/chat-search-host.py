#!/usr/bin/env python3
"""In-chat search in the desktop host on a chat of 1,000,000 messages: the archive is picked into the real app,
then scripts/bench/viewer-probe.js times each query from the end of the typing delay to the counter on screen,
against the 30 ms target: first while the chat's index is still being built (the search then scans), then once it
is built. Also the longest frame while the index is built after the chat is painted (target 50 ms).

    xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- \
        python3 scripts/bench/chat-search-host.py --app build/host-tests/bin/charlario-automation [--runs N]
"""
from __future__ import annotations

import argparse
import json

from viewer_bench import million_archive, opened_chat, step

TARGET_MS = 30
# Queries with hits (the probe waits for "1 de …"): a letter in nearly every message, a common syllable, a word
# with an accent, a sender's name, a link and a word of a few messages.
QUERIES = ["a", "che", "mañana", "lucía", "nota/5300", "carbon"]

# Frame gaps while the index is built after the chat's first paint, for `ms` milliseconds.
FRAMES = """
const [ms, done] = arguments;
const gaps = [];
let last = 0;
const start = performance.now();
const tick = (t) => {
  if (last > 0) gaps.push(t - last);
  last = t;
  if (t - start < ms) requestAnimationFrame(tick); else done(Math.max(0, ...gaps));
};
requestAnimationFrame(tick);
"""


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the automation build of the host")
    parser.add_argument("--messages", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build-seconds", type=float, default=8, help="how long the build after paint is watched")
    args = parser.parse_args()
    archive = million_archive(args.messages)

    def searches(session, when: str, runs: int) -> None:
        for query in QUERIES:
            times = []
            counter = ""
            for _ in range(runs):
                r = step(session, f"window.__viewerBench.search({json.dumps(query)})")
                times.append(r["searchMs"])
                counter = r["counter"]
            times.sort()
            median = times[len(times) // 2]
            print(f'{when:<16}{query:>12}{counter:>20}{times[0]:>10.1f}{median:>12.1f}{median / TARGET_MS:>16.2f}')

    with opened_chat(args.app, archive, args.messages) as (app, _):
        longest = app.session.execute_async(FRAMES, int(args.build_seconds * 1000), timeout=120)
        print(f"in-chat search on {args.messages:,} messages in the desktop host; median of {args.runs} runs,"
              f" target {TARGET_MS} ms")
        print(f"longest frame while the index is built after the first paint: {longest:.1f} ms (target 50)")
        print(f'{"index":<16}{"query":>12}{"counter":>20}{"min ms":>10}{"median ms":>12}{"median/target":>16}')
        searches(app.session, "built", args.runs)

    # A fresh app, searched as soon as the chat is painted: the index's scan path (its postings not built yet).
    with opened_chat(args.app, archive, args.messages) as (app, _):
        searches(app.session, "being built", 1)


if __name__ == "__main__":
    main()
