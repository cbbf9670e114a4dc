#!/usr/bin/env python3
"""The chat at a glance in the desktop host: "Estadísticas del chat" on a chat of 1,000,000 messages (the figures
counted by the engine, then drawn) and "Archivos del chat" on a chat with 50,000 photos and videos, each timed
from the button's click to the first frame that shows the panel, against its target. Writes the archives under
build/bench when they are missing.

    xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- \
        python3 scripts/bench/glance-host.py --app build/host-tests/bin/charlario-automation
"""
from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "harness"))
from charlario import CharlarioApp  # noqa: E402

RUNS = 5

# Clicks the panel's button and resolves with the time to the first frame in which `ready` holds; then closes it.
OPEN_PANEL = """
const [label, ready, done] = arguments;
const button = document.querySelector(`button[aria-label="${label}"]`);
const start = performance.now();
button.click();
const check = (t) => {
  if (document.querySelector(ready)) {
    const ms = t - start;
    button.click();
    requestAnimationFrame(() => requestAnimationFrame(() => done(ms)));
  } else if (t - start > 30000) done(-1);
  else requestAnimationFrame(check);
};
requestAnimationFrame(check);
"""

CHAT_SHOWN = "return !!document.querySelector('.chat-scroll .bubble') && !document.querySelector('.sidebar-job')"


def archive(name: str, call: str) -> str:
    path = os.path.join(ROOT, "build", "bench", name)
    if not os.path.exists(path):
        subprocess.run(["node", "--input-type=module", "-e", call.replace("PATH", json.dumps(path))], cwd=ROOT, check=True)
    return path


def time_panel(app: CharlarioApp, label: str, ready: str, target: float, what: str) -> float:
    runs = [app.session.execute_async(OPEN_PANEL, label, ready, timeout=60) for _ in range(RUNS)]
    if min(runs) < 0:
        sys.exit(f"{label}: the panel did not show")
    median = statistics.median(runs)
    print(f"{what:<58} first {runs[0]:6.1f} ms, median of {RUNS} {median:6.1f} ms, "
          f"target ≤ {target} ({median / target:.2f}×)")
    return median


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the automation build of the host")
    args = parser.parse_args()
    million = archive("million-1000000.zip",
                      "import { writeMillionArchive } from './scripts/fixtures/large.mjs'; writeMillionArchive(PATH);")
    gallery = archive("gallery-50000.zip",
                      "import { writeGalleryBenchArchive } from './scripts/fixtures/glanceChat.mjs';"
                      "writeGalleryBenchArchive(PATH);")
    print("the chat at a glance in the desktop host")
    # The same panel on the demo chat (324 messages) is the drawing alone: the difference is the counting.
    with CharlarioApp(app=os.path.abspath(args.app)) as app:
        app.wait_until_settled()
        app.pick_files("input[type=file]", [os.path.join(ROOT, "samples", "demo-export.zip")])
        app.session.wait_for(CHAT_SHOWN, timeout=60)
        drawing = time_panel(app, "Estadísticas del chat", ".stats-figure", 50, '"Estadísticas del chat", demo chat')
    with CharlarioApp(app=os.path.abspath(args.app)) as app:
        app.wait_until_settled()
        app.pick_files("input[type=file]", [million])
        app.session.wait_for(CHAT_SHOWN, timeout=600)
        whole = time_panel(app, "Estadísticas del chat", ".stats-figure", 50,
                           '"Estadísticas del chat", 1,000,000 messages')
    print(f"{'counting 1,000,000 messages (difference of the medians)':<58} {whole - drawing:6.1f} ms, target ≤ 50 "
          f"({(whole - drawing) / 50:.2f}×)")
    with CharlarioApp(app=os.path.abspath(args.app)) as app:
        app.wait_until_settled()
        app.pick_files("input[type=file]", [gallery])
        app.session.wait_for(CHAT_SHOWN, timeout=600)
        time_panel(app, "Archivos del chat", ".gallery-tile", 100, '"Archivos del chat", 50,000 photos and videos')


if __name__ == "__main__":
    main()
