"""Launching the real Charlario host for a test, with the pieces tests keep needing: isolated data folders,
the WebDriver session, the X window, real file drags, the file picker, screenshots. See README.md.

    from charlario import CharlarioApp
    with CharlarioApp(app=".../charlario-automation", drag_source=".../charlario-drag-source", out="build/x") as c:
        c.record_host_drags()
        c.drop_files(["/abs/samples/demo-export.zip"])      # a real pointer drag onto the web view
        c.pick_files("input[type=file]", ["/abs/samples/demo-export.zip"])
        c.screenshot("after-import")
"""
from __future__ import annotations

import os
import shutil
import tempfile
import time
from typing import Any

from webdriver import Session, WebKitDriver
from xdisplay import DragSource, drag, find_window, screenshot, wait_painted

TITLE = "Charlario"
ORIGIN = "charlario://app"
WEB_VIEW_POINT = (640, 420)  # inside the web view of the 1280 × 840 window, which sits at the screen's origin

# Collects the host's file-drag events and the page's own drag events (run again after every page load).
RECORDER = """
if (!window.__hostDrags) {
  window.__hostDrags = [];
  window.__domDrags = [];
  window.addEventListener('charlario:file-drag', e => window.__hostDrags.push(e.detail));
  for (const type of ['dragenter', 'dragleave', 'drop']) {
    window.addEventListener(type, e => window.__domDrags.push({
      type, types: [...(e.dataTransfer ? e.dataTransfer.types : [])],
      files: e.dataTransfer ? e.dataTransfer.files.length : -1 }), true);
  }
}
"""

# fetch() from the page: status, headers, length, the first 64 bytes in hex and a checksum (see checksum()).
FETCH = """
const [url, init, done] = arguments;
fetch(url, init).then(async r => {
  const bytes = new Uint8Array(await r.arrayBuffer());
  const headers = {};
  r.headers.forEach((v, k) => { headers[k] = v; });
  done({status: r.status, headers, length: bytes.length, hex: Array.from(bytes.slice(0, 64),
        b => b.toString(16).padStart(2, '0')).join(''), sum: bytes.reduce((a, b) => (a * 31 + b) >>> 0, 7)});
}, e => done({error: String(e)}));
"""


def checksum(data: bytes) -> int:
    """The same checksum FETCH computes in the page."""
    value = 7
    for b in data:
        value = (value * 31 + b) & 0xFFFFFFFF
    return value


class CharlarioApp:
    """The automation build of the host, launched by WebKitWebDriver with its own data, cache and config
    folders (so local storage starts empty), external links recorded instead of opened."""

    def __init__(self, app: str, drag_source: str | None = None, out: str | None = None,
                 env: dict[str, str] | None = None):
        self.app = app
        self.drag_source = drag_source
        self.out = out or tempfile.mkdtemp(prefix="charlario-out-")
        os.makedirs(self.out, exist_ok=True)
        self.tmp = tempfile.mkdtemp(prefix="charlario-app-")
        self.external_log = os.path.join(self.tmp, "external.log")
        self.env = {
            "XDG_DATA_HOME": os.path.join(self.tmp, "data"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "CHARLARIO_TEST_EXTERNAL_LOG": self.external_log,
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            **(env or {}),
        }
        self.driver: WebKitDriver | None = None
        self.session: Session | None = None
        self.window = 0

    # -- life -------------------------------------------------------------------------------------------------
    def start(self) -> "CharlarioApp":
        log = os.path.join(self.out, f"webdriver-{os.getpid()}-{int(time.time() * 1000)}.log")
        self.driver = WebKitDriver(self.app, self.env, log)
        self._open_session()
        return self

    def restart(self) -> None:
        """Ends the app and launches it again with the same data folders."""
        self.session.delete()
        self._open_session()

    def _open_session(self) -> None:
        self.session = self.driver.session()
        self.window = find_window(TITLE)
        self.session.wait_for("return document.readyState === 'complete'")
        # The interface draws into #root once its script has started (after the engine is loaded).
        self.session.wait_for("const root = document.getElementById('root');"
                              "return !root || root.childElementCount > 0", timeout=30)
        # …and the window shows it (frames can lag the DOM); a page of one flat colour just waits the timeout.
        wait_painted(self.window, timeout=30)

    def close(self) -> None:
        if self.session:
            self.session.delete()
        if self.driver:
            self.driver.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self) -> "CharlarioApp":
        return self.start()

    def __exit__(self, *exc: Any) -> None:
        self.close()

    # -- page -------------------------------------------------------------------------------------------------
    def wait_until_settled(self, timeout: float = 60) -> None:
        """Waits for the page's warm-up to end (engine compiled, first frames drawn, its warm-up done), then a
        moment more: the state a user's first archive finds. An archive picked during the warm-up waits for
        the step under way, by chance more or less, so benchmarks start from here."""
        self.warmed_up(timeout)
        time.sleep(0.5)

    def fetch(self, url: str, init: dict | None = None) -> dict:
        return self.session.execute_async(FETCH, url, init or {})

    def screenshot(self, name: str) -> str:
        path = os.path.join(self.out, f"{name}.png")
        screenshot(self.window, path)
        return path

    def external_launches(self) -> list[str]:
        """URIs the app handed to the system's default handler (recorded, not opened)."""
        try:
            with open(self.external_log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    # -- files ------------------------------------------------------------------------------------------------
    def record_host_drags(self) -> None:
        self.session.execute(RECORDER)

    def host_drags(self) -> list[dict]:
        """The host's file-drag events since the last call (record_host_drags first)."""
        return self.session.execute("return window.__hostDrags ? window.__hostDrags.splice(0) : []")

    def dom_drags(self) -> list[dict]:
        """The page's own drag events since the last call: {type, types, files}."""
        return self.session.execute("return window.__domDrags ? window.__domDrags.splice(0) : []")

    def warmed_up(self, timeout: float = 60) -> None:
        """Waits for the page's warm-up to end. It draws a generated chat (a chat list row, messages) in a hidden
        layer for a moment, whose rows a test that gave files sooner could take for those files'."""
        self.session.wait_for("return performance.getEntriesByName('charlario:warmed-up').length > 0",
                              timeout=timeout)

    def drag_files(self, paths: list[str], point: tuple[int, int] = WEB_VIEW_POINT, release: bool = True) -> list[str]:
        """A real pointer drag of `paths` from the drag source onto `point`; returns the source's report."""
        self.warmed_up()
        with DragSource(self.drag_source, files=[os.path.abspath(p) for p in paths]) as source:
            drag(source.centre, point, release=release)
            return source.wait_end() if release else []

    def drag_text(self, text: str, point: tuple[int, int] = WEB_VIEW_POINT) -> list[str]:
        with DragSource(self.drag_source, text=text) as source:
            drag(source.centre, point)
            return source.wait_end()

    def drop_files(self, paths: list[str], point: tuple[int, int] = WEB_VIEW_POINT, timeout: float = 10) -> list[dict]:
        """Drags `paths` onto the window and waits for the host's "drop" event; returns the host events seen
        (record_host_drags first). The page's own handling (an import) follows from the event."""
        self.drag_files(paths, point)
        events: list[dict] = []
        deadline = time.monotonic() + timeout
        while not any(e.get("phase") == "drop" for e in events):
            if time.monotonic() > deadline:
                raise TimeoutError(f"no drop event; events so far: {events}")
            time.sleep(0.1)
            events += self.host_drags()
        return events

    def pick_files(self, css: str, paths: list[str]) -> None:
        """Chooses `paths` in the file input `css` as the file dialog would (hidden inputs work too)."""
        self.warmed_up()
        self.session.send_keys(self.session.find(css), "\n".join(os.path.abspath(p) for p in paths))
