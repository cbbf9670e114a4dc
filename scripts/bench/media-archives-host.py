#!/usr/bin/env python3
"""Large exports in the desktop host: archives whose media are read only when shown open as fast as their chat text.

Makes the archives with scripts/fixtures/benchArchives.mjs (sparse, a few hundred MB of disk at most), picks each
into the automation build of the host and prints, against its target, the time from the pick to the chat row
drawn and the growth of the web and network processes together (peak resident minus before). For the 1 GB export
of 200 stored 5 MB videos it then plays the last video and seeks in it, and, with --drag-source, also drops the
archive on the window (the host serves each stored entry as a range of the dropped file).

    scripts/with-xvfb.sh python3 scripts/bench/media-archives-host.py \\
        --app build/host-tests/bin/charlario-automation [--drag-source build/host-tests/bin/charlario-drag-source] \\
        [--runs 3] [--only videosTextOnly,videos,entries20k,entries100k,zip64]

videosTextOnly is the video export's chat text alone (its videos shown missing): what the chat view costs the
processes without any media, the baseline the video export's growth is read against.

Compare before/after a change by running it on both builds: the archives are made identically each time.
"""
from __future__ import annotations

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "harness"))
sys.path.insert(0, os.path.join(ROOT, "scripts", "bench-host"))
from charlario import CharlarioApp  # noqa: E402
from host_bench import WATCH_IMPORT, children, comm, status_kb  # noqa: E402

# Target per archive: milliseconds from the pick to the chat row, and MB of growth of web + network processes.
TARGETS = {
    "videosTextOnly": (1000, None),
    "videos": (1000, 100),
    "entries20k": (2000, None),
    "entries100k": (5000, None),
    "zip64": (2000, None),
}

# Plays the last video of the chat (muted, so no gesture is needed) until 0.5 s, then seeks to 2.5 s.
PLAY_AND_SEEK = """
const done = arguments[arguments.length - 1];
(async () => {
  const until = async (test, ms = 20000) => {
    const end = performance.now() + ms;
    while (!test()) {
      if (performance.now() > end) throw new Error('timed out');
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  await until(() => document.querySelectorAll('video.att-video[src]').length > 0);
  const videos = document.querySelectorAll('video.att-video[src]');
  const video = videos[videos.length - 1];
  video.scrollIntoView({ block: 'center' });
  await until(() => video.readyState >= 1);
  video.muted = true;
  await video.play();
  await until(() => video.currentTime > 0.5);
  video.pause();
  const played = video.currentTime;
  await new Promise((resolve, reject) => {
    video.addEventListener('seeked', resolve, { once: true });
    video.addEventListener('error', () => reject(new Error('media error ' + (video.error && video.error.code))), { once: true });
    video.currentTime = 2.5;
  });
  return { src: video.getAttribute('src'), duration: video.duration, played, seekedTo: video.currentTime,
           size: [video.videoWidth, video.videoHeight] };
})().then(done, (e) => done({ error: String(e) }));
"""


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


def page_processes(driver_pid: int) -> tuple[int, int]:
    """The web and network processes of the app that WebKitWebDriver launched, at any depth (the sandboxed web
    process runs under bubblewrap)."""
    web = net = 0
    todo = list(children(driver_pid))
    while todo:
        pid = todo.pop()
        name = comm(pid)
        if name.startswith("WebKitWebProc"):
            web = web or pid
        elif name.startswith("WebKitNetwork"):
            net = net or pid
        todo += children(pid)
    if not web or not net:
        raise RuntimeError(f"web {web} / network {net} process not found under the app")
    return web, net


def reset_peak(pid: int) -> None:
    # The kernel's peak mark is reset, so VmHWM later is the peak from here on.
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def open_once(args: argparse.Namespace, archive: dict, kind: str, drop: bool) -> dict:
    with CharlarioApp(app=os.path.abspath(args.app), drag_source=args.drag_source) as app:
        session = app.session
        session.wait_for("return !!document.querySelector('.dropzone input[type=file]')", timeout=30)
        session.execute(WATCH_IMPORT)
        web, net = page_processes(app.driver.process.pid)
        app.wait_until_settled()
        if drop:
            app.record_host_drags()
        for pid in (web, net):
            reset_peak(pid)
        before = {pid: status_kb(pid, "VmRSS") for pid in (web, net)}
        if drop:
            app.drop_files([archive["path"]])
        else:
            app.pick_files(".dropzone input[type=file]", [archive["path"]])
        session.wait_for("return window.__bench.done > 0 || window.__bench.error !== ''", timeout=120, interval=0.05)
        result = session.execute("return window.__bench")
        if result["error"]:
            raise RuntimeError(f"import failed: {result['error']}")
        time.sleep(1.0)
        web_mb, net_mb = ((status_kb(pid, "VmHWM") - before[pid]) / 1024 for pid in (web, net))
        run = {"ms": result["done"] - result["start"], "row": result["row"], "growth_mb": web_mb + net_mb,
               "web_mb": web_mb, "net_mb": net_mb,
               "videos_shown": session.execute("return document.querySelectorAll('video.att-video').length")}
        if kind == "videos":
            played = session.execute_async(PLAY_AND_SEEK, timeout=60)
            if "error" in played:
                raise RuntimeError(f"the video did not play: {played['error']}")
            run["video"] = played
            run["growth_after_play_mb"] = sum(status_kb(pid, "VmHWM") - before[pid] for pid in (web, net)) / 1024
        return run


def report(kind: str, how: str, runs: list[dict], archive: dict) -> None:
    ms = statistics.median(r["ms"] for r in runs)
    growth = statistics.median(r["growth_mb"] for r in runs)
    target_ms, target_mb = TARGETS[kind]
    size = archive["bytes"] / 1e9
    each = ", ".join(f"{r['ms']:.0f}" for r in runs)
    line = (f"{kind} ({size:.2f} GB, {archive['entries']:,} entries) {how}: median {ms:.0f} ms "
            f"(of {each}), target <= {target_ms} ms "
            f"({ms / target_ms:.2f}x, {'met' if ms <= target_ms else 'NOT met'}); "
            f"web + network processes grew {growth:.0f} MB")
    if target_mb is not None:
        line += f", target <= {target_mb} MB ({'met' if growth <= target_mb else 'NOT met'})"
    print(line)
    if "video" in runs[-1]:
        video = runs[-1]["video"]
        print(f"   video {video['size'][0]}x{video['size'][1]}, {video['duration']:.2f} s: played to "
              f"{video['played']:.2f} s, seeked to {video['seekedTo']:.2f} s ({video['src'][:48]}…); "
              f"growth after playing {runs[-1]['growth_after_play_mb']:.0f} MB")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the automation build of the host")
    parser.add_argument("--drag-source", help="the drag source helper; also drops the video archive when given")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", default=",".join(TARGETS))
    args = parser.parse_args()

    out = tempfile.mkdtemp(prefix="charlario-media-bench-")
    try:
        log("making the archives (sparse)…")
        made = subprocess.run(["node", os.path.join(ROOT, "scripts", "fixtures", "benchArchives.mjs"), "--out", out,
                               "--only", args.only], capture_output=True, text=True, check=True).stdout
        archives = json.loads(made.strip().splitlines()[-1])
        print(f"Large exports in the host ({time.strftime('%Y-%m-%d %H:%M', time.gmtime())}Z), {args.runs} runs each, "
              "pick to the chat row drawn:")
        for kind, archive in archives.items():
            ways = [False, True] if kind == "videos" and args.drag_source else [False]
            for drop in ways:
                how = "dropped" if drop else "picked"
                runs = []
                for i in range(args.runs):
                    runs.append(open_once(args, archive, kind, drop))
                    r = runs[-1]
                    log(f"{kind} {how} run {i + 1}: {r['ms']:.0f} ms, +{r['growth_mb']:.0f} MB (web {r['web_mb']:.0f}, "
                        f"network {r['net_mb']:.0f}; {r['videos_shown']} videos drawn) ({r['row']})")
                report(kind, how, runs, archive)
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
