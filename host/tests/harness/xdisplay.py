"""X11 helpers for the display tests: windows by title, screenshots, real pointer drags with xdotool, and the
GTK drag source program (charlario-drag-source). Needs DISPLAY (Xvfb) and xdotool, ImageMagick's `import`.
"""
from __future__ import annotations

import os
import subprocess
import time


def xdotool(*args: str) -> str:
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout.strip()


def find_window(title: str, timeout: float = 15) -> int:
    """The X id of the visible top-level window titled exactly `title`."""
    deadline = time.monotonic() + timeout
    while True:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return int(out[-1])
        if time.monotonic() > deadline:
            raise TimeoutError(f"no window titled {title!r}")
        time.sleep(0.1)


def window_geometry(window: int) -> tuple[int, int, int, int]:
    """x, y, width, height of `window` on the screen."""
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", str(window)).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def resize_window(window: int, width: int, height: int) -> None:
    xdotool("windowsize", str(window), str(width), str(height))


def screenshot(window: int | None, path: str) -> None:
    """Saves `window` (or the whole screen) as PNG."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    subprocess.run(["import", "-window", str(window) if window else "root", path], check=True,
                   capture_output=True)


def painted(window: int, skip_top: int = 60) -> bool:
    """Whether the window shows more than one colour below its menu bar: the web view is one flat colour until
    the page's first frame arrives (which can lag the DOM by seconds with software GL under Xvfb)."""
    grab = subprocess.run(["import", "-window", str(window), "png:-"], capture_output=True)
    if grab.returncode != 0:
        return False
    spread = subprocess.run(["convert", "png:-", "-crop", f"+0+{skip_top}", "+repage", "-format",
                             "%[fx:standard_deviation]", "info:"], input=grab.stdout, capture_output=True)
    try:
        return float(spread.stdout or 0) > 0.001
    except ValueError:
        return False


def wait_painted(window: int, timeout: float = 30) -> bool:
    """Waits until painted(window); False when it never was within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while not painted(window):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.2)
    return True


def key(window: int, *keys: str) -> None:
    """Real key presses (e.g. "ctrl+a") sent while `window` has the focus."""
    xdotool("windowfocus", "--sync", str(window))
    for k in keys:
        xdotool("key", "--clearmodifiers", k)


def drag(from_xy: tuple[int, int], to_xy: tuple[int, int], steps: int = 20, release: bool = True) -> None:
    """A real left-button drag with the pointer, in small steps so GTK sees motion past its drag threshold."""
    fx, fy = from_xy
    tx, ty = to_xy
    xdotool("mousemove", "--sync", str(fx), str(fy))
    time.sleep(0.1)
    xdotool("mousedown", "1")
    time.sleep(0.1)
    for i in range(1, steps + 1):
        x = fx + (tx - fx) * i // steps
        y = fy + (ty - fy) * i // steps
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.03)
    # A few wiggles on the target so the destination sees motion after entering.
    for dx in (3, -3, 0):
        xdotool("mousemove", str(tx + dx), str(ty))
        time.sleep(0.1)
    if release:
        xdotool("mouseup", "1")
        time.sleep(0.2)


class DragSource:
    """A small window offering files (text/uri-list) or text when dragged; see drag_source.cc.

        with DragSource(binary, files=["/tmp/chat.zip"]) as src:
            drag(src.centre, (640, 400))
    """

    def __init__(self, binary: str, files: list[str] | None = None, text: str | None = None,
                 at: tuple[int, int] = (1290, 880), size: int = 100):
        args = [binary, "--at", f"{at[0]},{at[1]}", "--size", str(size)]
        args += ["--files", *files] if files is not None else ["--text", text or ""]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().split()
        if not line or line[0] != "ready":
            self.close()
            raise RuntimeError("drag source did not start")
        self.window = int(line[1])
        x, y, w, h = map(int, line[2:6])
        self.centre = (x + w // 2, y + h // 2)
        self.lines: list[str] = []

    def wait_end(self, timeout: float = 10) -> list[str]:
        """Waits for the program to end after a drag; returns what it printed ("drag-begin", "drag-end", …)."""
        try:
            out, _ = self.process.communicate(timeout=timeout)
            self.lines += out.split("\n")
        except subprocess.TimeoutExpired:
            self.close()
        return [l for l in self.lines if l]

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self) -> "DragSource":
        return self

    def __exit__(self, *exc) -> None:
        self.close()
