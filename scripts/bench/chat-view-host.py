#!/usr/bin/env python3
"""The chat view in the desktop host on a chat of 1,000,000 messages: the archive is picked into the real app,
then scripts/bench/viewer-probe.js times each step against its target (the Chromium run of the same probe:
ui/bench/chatView.bench.ts). Writes the archive under build/bench when it is missing.

    xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- \
        python3 scripts/bench/chat-view-host.py --app build/host-tests/bin/charlario-automation [--open-only RUNS]

WebKitGTK has no long task timing, so "no task over 50 ms in the 2 s after the paint" is read from the longest gap
between frames there (no task is longer); a message heartbeat's longest gap is printed beside it.
"""
from __future__ import annotations

import argparse
import json

from viewer_bench import million_archive, opened_chat, step

QUERIES = ["nota/5300", "carbon", "lucia"]
# How long after the opening's paint the page is watched for long tasks.
QUIET_MS = 2000


def line(name: str, value: float, unit: str, target: float) -> None:
    print(f"{name:<48} {value:8.1f} {unit:<3} target ≤ {target} ({value / target:.2f}×)")


def opening_lines(opened: dict) -> None:
    """The figures of one opening: time to the last row painted, then the longest task in the 2 s after."""
    line("record ready → last message painted", opened["openMs"], "ms", 150)
    line("rows rendered beyond the visible, at open", opened["excess"], "", 20)
    if opened["maxLongTaskMs"] is not None:
        # Long task timing reports only tasks over 50 ms: 0 means there were none.
        line("2 s after the paint: longest long task", opened["maxLongTaskMs"], "ms", 50)
    # No task is longer than the longest gap between frames.
    line("2 s after the paint: longest frame gap", opened["maxFrameGapMs"], "ms", 50)
    print(f"{'   worst frame gaps [ms from paint, ms]':<48} {opened['worstFrameGaps']}")
    print(f"{'   longest heartbeat gap (message tasks)':<48} {opened['maxBeatGapMs']:8.1f} ms")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the automation build of the host")
    parser.add_argument("--messages", type=int, default=1_000_000)
    parser.add_argument("--scroll-rows", type=int, default=10_000)
    parser.add_argument("--open-only", type=int, metavar="RUNS", default=0,
                        help="only the opening, in this many fresh apps, then the medians")
    args = parser.parse_args()
    archive = million_archive(args.messages)

    if args.open_only > 0:
        runs = []
        for run in range(args.open_only):
            with opened_chat(args.app, archive, args.messages, QUIET_MS) as (_, opened):
                print(f"run {run + 1}: chat view on {args.messages:,} messages in the desktop host "
                      f"(tasks after the paint: {opened['longTaskSource']})")
                opening_lines(opened)
                runs.append(opened)
        print(f"medians of {len(runs)} runs (worst run in brackets)")
        for name, key, unit, target in (("record ready → last message painted", "openMs", "ms", 150),
                                        ("2 s after the paint: longest frame gap", "maxFrameGapMs", "ms", 50)):
            values = sorted(r[key] for r in runs)
            line(name, values[(len(values) - 1) // 2], unit, target)
            print(f"{'':<48} [{values[-1]:.1f} {unit}]")
        return

    with opened_chat(args.app, archive, args.messages, QUIET_MS) as (app, opened):
        bench = "window.__viewerBench"
        print(f"chat view on {args.messages:,} messages in the desktop host "
              f"(tasks after the paint: {opened['longTaskSource']})")
        opening_lines(opened)
        for name, call in (("jump to start and to end", f"{bench}.jumps()"),
                           ("jump to start and to end, again", f"{bench}.jumps()"),
                           (f"wheel through {args.scroll_rows:,} rows", f"{bench}.scroll({args.scroll_rows})")):
            r = step(app.session, call, timeout=900)
            line(f"{name}: longest frame", r["maxFrameMs"], "ms", 50)
            line(f"{name}: rows beyond visible", r["maxExcess"], "", 20)
        r = step(app.session, f"{bench}.drag()")
        line("scroll offset end → top: first row on screen", r["topMs"], "ms", 50)
        line("scroll offset top → end: last row on screen", r["endMs"], "ms", 50)
        r = step(app.session, f"{bench}.keys()")
        line("Home: frames until in place", r["home"], "", 2)
        line("End: frames until in place", r["end"], "", 2)
        line("Home, rows measured: frames until in place", r["homeAgain"], "", 2)
        line("End, rows measured: frames until in place", r["endAgain"], "", 2)
        # A thousand messages a day from 1 January 2021: 15 June 2022 is about half way.
        r = step(app.session, f"{bench}.jumpToDate('15/06/2022', '15 de junio de 2022')")
        line("jump to a date: the field open on screen", r["openMs"], "ms", 100)
        line("jump to a date: Enter → its divider at the top", r["jumpMs"], "ms", 50)
        for query in QUERIES:
            r = step(app.session, f"{bench}.search({json.dumps(query)})")
            line(f'search "{query}" after the delay ({r["counter"]})', r["searchMs"], "ms", 30)
        r = step(app.session, f"{bench}.filter()")
        line(f"sender filter ({r['count']})", r["filterMs"], "ms", 50)


if __name__ == "__main__":
    main()
