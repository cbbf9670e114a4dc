"""The product where it runs: first paint of the app against a minimal WebKitGTK window, and the import of a large
archive through the real host's file picker, with the web process's memory. Started by scripts/bench/bench-host.sh on
Xvfb; prints one JSON object on standard output (progress on standard error).

  host_bench.py --app charlario-automation --probe charlario-paint-probe --minimal minimal-window \
                --archive chat-1m.zip [--paint-runs 5] [--import-runs 2]
  host_bench.py --app … --probe … --minimal … --paint-only      (first paint only, no archive)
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

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "harness"))
from charlario import CharlarioApp  # noqa: E402

# Installed on the drop screen before the pick or the drop: the time the file is handed over (the input's change
# event, seen first by a capturing listener, or the host's drop event) and the first frame that shows the chat row
# with its figures.
WATCH_IMPORT = """
const bench = window.__bench = { start: 0, done: 0, row: '', error: '' };
document.addEventListener('change', () => { bench.start = performance.now(); }, true);
window.addEventListener('charlario:file-drag', (e) => {
  if (e.detail && e.detail.phase === 'drop') bench.start = performance.now();
}, true);
const seen = () => {
  // The imported chat's row: not a row of the warm-up's hidden layer, nor anything before the pick.
  const row = [...document.querySelectorAll('.chat-item-sub')].find((r) => !r.closest('.warm-up-layer'));
  const error = document.querySelector('.drop-error, .sidebar-error');
  if (error) bench.error = error.textContent;
  if (!row || !bench.start || bench.row) return;
  bench.row = row.textContent;
  requestAnimationFrame(() => { bench.done = performance.now(); });
};
new MutationObserver(seen).observe(document.body, { childList: true, subtree: true, characterData: true });
"""


def log(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


def first_paint_ms(probe: str, program: list[str], title: str) -> float:
    tmp = tempfile.mkdtemp(prefix="charlario-paint-")
    env = dict(os.environ, XDG_DATA_HOME=f"{tmp}/data", XDG_CACHE_HOME=f"{tmp}/cache", XDG_CONFIG_HOME=f"{tmp}/config",
               NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    try:
        out = subprocess.run([probe, "--title", title, "--timeout", "60", "--", *program], env=env,
                             capture_output=True, text=True, check=True).stdout
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return next(float(line.split()[1]) for line in out.splitlines() if line.startswith("first-paint-ms"))


def sandbox_starts() -> bool:
    """Whether bubblewrap can make its namespaces here: the host's own check before it turns WebKit's sandbox on
    (host/src/gtk/sandbox_gtk.cc), so the floor runs sandboxed exactly when the app does."""
    try:
        return subprocess.run(["/usr/bin/bwrap", "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "true"],
                              capture_output=True).returncode == 0
    except OSError:
        return False


def children(pid: int) -> list[int]:
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def comm(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def web_process(driver_pid: int) -> int:
    """The web process of the app that WebKitWebDriver launched: a descendant named WebKitWebProcess (the app's
    child, or deeper when WebKitGTK starts it inside its bubblewrap sandbox)."""
    todo = children(driver_pid)
    while todo:
        pid = todo.pop()
        if comm(pid).startswith("WebKitWebProc"):
            return pid
        todo.extend(children(pid))
    raise RuntimeError("no web process found under the app")


def status_kb(pid: int, field: str) -> int:
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"{field} missing for {pid}")


def import_once(app_path: str, archive: str) -> dict:
    with CharlarioApp(app=app_path) as app:
        session = app.session
        session.wait_for("return !!document.querySelector('.dropzone input[type=file]')", timeout=30)
        session.execute(WATCH_IMPORT)
        web = web_process(app.driver.process.pid)
        app.wait_until_settled()
        # Peak resident from here on: the kernel's mark is reset, so VmHWM later is the import's peak.
        with open(f"/proc/{web}/clear_refs", "w") as f:
            f.write("5")
        before = status_kb(web, "VmRSS")
        app.pick_files(".dropzone input[type=file]", [archive])
        session.wait_for("return window.__bench.done > 0 || window.__bench.error !== ''", timeout=300, interval=0.05)
        result = session.execute("return window.__bench")
        # The import's own marks (archive read, parsed, record ready), from the picker's change event.
        marks = session.execute("return performance.getEntriesByType('mark')"
                                ".filter(m => m.name.startsWith('charlario:')).map(m => [m.name, m.startTime])")
        result["steps"] = {name.split(":", 1)[1]: round(at - result["start"]) for name, at in marks
                           if at >= result["start"]}
        if result["error"]:
            raise RuntimeError(f"import failed: {result['error']}")
        time.sleep(1.0)
        peak = status_kb(web, "VmHWM")
        after = status_kb(web, "VmRSS")
        return {"ms": result["done"] - result["start"], "row": result["row"], "rss_before_kb": before,
                "peak_kb": peak, "rss_after_kb": after, "steps": result["steps"]}


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--minimal", required=True)
    parser.add_argument("--archive")
    parser.add_argument("--paint-runs", type=int, default=5)
    parser.add_argument("--import-runs", type=int, default=2)
    parser.add_argument("--paint-only", action="store_true", help="measure the first paint only, no import")
    args = parser.parse_args()
    if not args.paint_only and not args.archive:
        parser.error("--archive is needed unless --paint-only")

    # Alternating launches, so a burst of load elsewhere hits both series alike. The floor is the minimal window with
    # the app's settings: drawn without compositing and, where bubblewrap can start, with its page in WebKit's
    # sandbox, as the app's is. WebKitGTK's defaults (composited, no sandbox) and the window without the sandbox are
    # measured beside it for reference.
    minimal = os.path.abspath(args.minimal)
    like = [minimal, "--no-compositing"] + (["--sandbox"] if sandbox_starts() else [])
    app_paints, floor_paints, like_paints, unsandboxed_paints = [], [], [], []
    for i in range(args.paint_runs):
        floor_paints.append(first_paint_ms(args.probe, [minimal], "Charlario"))
        unsandboxed_paints.append(first_paint_ms(args.probe, [minimal, "--no-compositing"], "Charlario"))
        like_paints.append(first_paint_ms(args.probe, like, "Charlario"))
        app_paints.append(first_paint_ms(args.probe, [os.path.abspath(args.app)], "Charlario"))
        log(f"first paint run {i + 1}: minimal window {floor_paints[-1]:.0f} ms (with the app's settings "
            f"{like_paints[-1]:.0f} ms, without the sandbox {unsandboxed_paints[-1]:.0f} ms), app {app_paints[-1]:.0f} ms")

    imports = []
    for i in range(0 if args.paint_only else args.import_runs):
        imports.append(import_once(args.app, os.path.abspath(args.archive)))
        r = imports[-1]
        log(f"import run {i + 1}: {r['ms']:.0f} ms to the row ({r['row']}); web process {r['rss_before_kb'] // 1024} MiB "
            f"before, peak {r['peak_kb'] // 1024} MiB; steps (ms from the pick) {r['steps']}")

    print(json.dumps({
        "paint_app_ms": statistics.median(app_paints) if app_paints else None,
        "paint_floor_ms": statistics.median(floor_paints) if floor_paints else None,
        "paint_like_ms": statistics.median(like_paints) if like_paints else None,
        "paint_unsandboxed_ms": statistics.median(unsandboxed_paints) if unsandboxed_paints else None,
        "paint_like_sandboxed": "--sandbox" in like,
        "paint_app_all": app_paints, "paint_floor_all": floor_paints, "paint_like_all": like_paints,
        "paint_unsandboxed_all": unsandboxed_paints,
        "imports": imports,
    }))


if __name__ == "__main__":
    main()
