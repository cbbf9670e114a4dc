#!/usr/bin/env python3
"""Search across all chats in the desktop host: ten archives of 100,000 messages picked into the real app, then
scripts/bench/global-search-probe.js times each query from the settling of the typed text to the laid-out results,
against the 30 ms target (the Chromium run: scripts/bench/global-search.ts, which also writes the archives).

    xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- \
        python3 scripts/bench/global-search-host.py --app build/host-tests/bin/charlario-automation [--runs N]
"""
from __future__ import annotations

import argparse
import glob
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "harness"))
from charlario import CharlarioApp  # noqa: E402

TARGET_MS = 30
QUERIES = ["a", "che", "mañana", "juan", "nota?id=99", "zapallito", "lucía"]


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the automation build of the host")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--settle", type=float, default=5, help="seconds to wait after the last import")
    parser.add_argument("--archives", default=os.path.join(ROOT, "build", "bench", "search-across-chats"))
    args = parser.parse_args()
    paths = sorted(glob.glob(os.path.join(args.archives, "*.zip")))
    if len(paths) != 10:
        sys.exit(f"expected the ten archives in {args.archives}: run scripts/bench/global-search.ts once first")
    with open(os.path.join(HERE, "global-search-probe.js"), encoding="utf-8") as f:
        probe = f.read()

    with CharlarioApp(app=os.path.abspath(args.app)) as app:
        app.pick_files("input[type=file]", paths)
        app.session.wait_for("return document.querySelectorAll('.chat-item').length === 10"
                             " && !document.querySelector('.sidebar-job')", timeout=600)
        # Each chat's index is built in slices once it is painted; the figures are for the built indexes.
        time.sleep(args.settle)
        script = ("const done = arguments[arguments.length - 1];"
                  f"({probe})({json.dumps(QUERIES)}, {args.runs}).then(done, (e) => done({{error: String(e)}}));")
        figures = app.session.execute_async(script, timeout=600)
    if isinstance(figures, dict) and "error" in figures:
        sys.exit(figures["error"])
    print(f"the app in the desktop host: 10 chats, 1,000,000 messages; median of {args.runs} runs, target {TARGET_MS} ms")
    print("".join(c.rjust(30 if i == 0 else 12) for i, c in
                  enumerate(["query", "hits", "rows", "min ms", "median ms", "median/target"])))
    for f in figures:
        cells = [f'"{f["query"]}"', f["hits"], str(f["rows"]), f"{f['min']:.1f}", f"{f['ms']:.1f}",
                 f"{f['ms'] / TARGET_MS:.2f}"]
        print("".join(c.rjust(30 if i == 0 else 12) for i, c in enumerate(cells)))


if __name__ == "__main__":
    main()
