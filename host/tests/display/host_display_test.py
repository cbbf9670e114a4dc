"""The real Charlario host on an X screen, driven through WebKitWebDriver with real pointer drags.

Run by CTest through run_display_tests.sh (which starts Xvfb and a session bus). Screenshots of the steps are
kept in --out. The page under test is whatever ui/dist held at build time; only "its script runs" is assumed.
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from charlario import ORIGIN, TITLE, WEB_VIEW_POINT, CharlarioApp, checksum  # noqa: E402
from xdisplay import DragSource, drag, key, resize_window, wait_painted, window_geometry, xdotool  # noqa: E402

ARGS: argparse.Namespace

# 0..255 repeated: every byte value, so any re-encoding on the way shows.
PAYLOAD = bytes(range(256)) * 40
OUTSIDE_POINT = (1340, 300)  # on the bare screen, right of the window
DARK = "return matchMedia('(prefers-color-scheme: dark)').matches"


class HostDisplayTest(unittest.TestCase):
    """One app launch for most checks, in order; the storage check relaunches it."""

    app: CharlarioApp

    @classmethod
    def setUpClass(cls) -> None:
        os.environ.pop("GTK_THEME", None)
        cls.app = CharlarioApp(ARGS.app, ARGS.drag_source, ARGS.out).start()
        cls.app.record_host_drags()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.app.close()

    @property
    def s(self):
        return self.app.session

    def payload_file(self, name: str) -> str:
        path = os.path.join(self.app.tmp, name)
        with open(path, "wb") as f:
            f.write(PAYLOAD)
        return path

    def drop(self, paths: list[str]) -> dict:
        events = self.app.drop_files(paths)
        self.assertEqual([e["phase"] for e in events], ["enter", "drop"])
        return events[-1]

    # -- the window -------------------------------------------------------------------------------------------
    def test_01_window_title_size_and_focus(self) -> None:
        self.app.screenshot("01-start")
        self.assertEqual(xdotool("getwindowname", str(self.app.window)), TITLE)
        self.assertEqual(window_geometry(self.app.window)[2:], (1280, 840))
        self.assertEqual(int(xdotool("getwindowfocus")), self.app.window)
        self.assertTrue(self.s.execute("return document.hasFocus()"))

    def test_02_refuses_to_shrink_below_800_by_600(self) -> None:
        window = self.app.window
        try:
            resize_window(window, 500, 400)
            time.sleep(0.5)
            self.assertEqual(window_geometry(window)[2:], (800, 600))
            self.app.screenshot("02-minimum-size")
            resize_window(window, 900, 700)
            time.sleep(0.5)
            self.assertEqual(window_geometry(window)[2:], (900, 700))
        finally:
            resize_window(window, 1280, 840)
            time.sleep(0.5)
        self.assertEqual(window_geometry(window)[2:], (1280, 840))

    # -- the page from the embedded table ---------------------------------------------------------------------
    def test_03_page_comes_from_the_embedded_table_and_its_script_runs(self) -> None:
        s = self.s
        self.assertEqual(s.url(), f"{ORIGIN}/index.html")
        scripts = s.execute("return [...document.querySelectorAll('script[type=module][src]')]"
                            ".map(e => new URL(e.src).pathname)")
        self.assertTrue(scripts, "the page has no module script")
        # The script ran: it drew into the page (#root of the real interface gets the App).
        s.wait_for("const root = document.getElementById('root');"
                   "return root ? root.childElementCount > 0 : document.body.childElementCount > 1")
        page = self.app.fetch("/")
        self.assertEqual(page["status"], 200)
        self.assertEqual(page["headers"]["content-type"], "text/html; charset=utf-8")
        self.assertEqual(self.app.fetch("/index.html")["sum"], page["sum"])
        self.assertEqual(self.app.fetch("/chat/3")["sum"], page["sum"])  # unknown paths get the page
        js = self.app.fetch(scripts[0])
        self.assertEqual(js["status"], 200)
        self.assertEqual(js["headers"]["content-type"], "text/javascript; charset=utf-8")
        styles = s.execute("return [...document.querySelectorAll('link[rel=stylesheet]')]"
                           ".map(e => new URL(e.href).pathname)")
        for css in styles:
            self.assertEqual(self.app.fetch(css + "/")["headers"]["content-type"], "text/css; charset=utf-8")

    # -- the file-drop bridge ---------------------------------------------------------------------------------
    def test_04_real_file_drag_delivers_name_and_bytes(self) -> None:
        self.app.dom_drags()
        name = 'Chat de "Ana" ñandú.zip'
        drop = self.drop([self.payload_file(name)])
        self.app.screenshot("04-after-file-drop")
        self.assertEqual(len(drop["files"]), 1)
        f = drop["files"][0]
        self.assertEqual((f["name"], f["size"], f["type"]), (name, len(PAYLOAD), "application/zip"))
        self.assertRegex(f["url"], rf"^{ORIGIN}/__host/drop/[0-9a-f]{{64}}$")

        whole = self.app.fetch(f["url"])
        self.assertEqual((whole["status"], whole["length"]), (200, len(PAYLOAD)))
        self.assertEqual(whole["sum"], checksum(PAYLOAD))
        self.assertEqual(whole["headers"]["accept-ranges"], "bytes")

        part = self.app.fetch(f["url"], {"headers": {"Range": "bytes=250-265"}})
        self.assertEqual(part["status"], 206)
        self.assertEqual(part["headers"]["content-range"], f"bytes 250-265/{len(PAYLOAD)}")
        self.assertEqual(part["hex"], PAYLOAD[250:266].hex())

        tail = self.app.fetch(f["url"], {"headers": {"Range": "bytes=-100"}})
        self.assertEqual(tail["status"], 206)
        self.assertEqual(tail["sum"], checksum(PAYLOAD[-100:]))

        beyond = self.app.fetch(f["url"], {"headers": {"Range": f"bytes={len(PAYLOAD)}-"}})
        self.assertEqual(beyond["status"], 416)
        self.assertEqual(beyond["headers"]["content-range"], f"bytes */{len(PAYLOAD)}")

        head = self.app.fetch(f["url"], {"method": "HEAD"})
        self.assertEqual((head["status"], head["length"]), (200, 0))

        # The page's own drag events carry no files and no "Files" type, so they never count as a file drag.
        for event in self.app.dom_drags():
            self.assertEqual(event["files"], 0, event)
            self.assertNotIn("Files", event["types"], event)

    def test_05_several_files_in_their_order(self) -> None:
        drop = self.drop([self.payload_file("uno.zip"), self.payload_file("dos.txt")])
        self.assertEqual([(f["name"], f["type"]) for f in drop["files"]],
                         [("uno.zip", "application/zip"), ("dos.txt", "text/plain")])
        self.assertNotEqual(drop["files"][0]["url"], drop["files"][1]["url"])

    def test_06_plain_text_drag_delivers_nothing(self) -> None:
        self.app.host_drags()
        self.app.dom_drags()
        self.assertIn("drag-end", self.app.drag_text("hola, esto no es un archivo"))
        time.sleep(1)
        self.assertEqual(self.app.host_drags(), [])
        dom = self.app.dom_drags()
        self.assertTrue(any(e["type"] == "drop" for e in dom), dom)  # the drag did reach the page
        for event in dom:
            self.assertEqual(event["files"], 0)
        self.app.screenshot("06-after-text-drag")

    def test_07_file_drag_that_leaves_tells_enter_then_leave(self) -> None:
        self.app.host_drags()
        with DragSource(ARGS.drag_source, files=[self.payload_file("fuera.zip")]) as source:
            drag(source.centre, WEB_VIEW_POINT, release=False)
            time.sleep(0.3)
            for i in range(1, 11):
                x = WEB_VIEW_POINT[0] + (OUTSIDE_POINT[0] - WEB_VIEW_POINT[0]) * i // 10
                y = WEB_VIEW_POINT[1] + (OUTSIDE_POINT[1] - WEB_VIEW_POINT[1]) * i // 10
                xdotool("mousemove", str(x), str(y))
                time.sleep(0.03)
            time.sleep(0.3)
            xdotool("mouseup", "1")
            source.wait_end()
        time.sleep(0.5)
        self.assertEqual([e["phase"] for e in self.app.host_drags()], ["enter", "leave"])

    def test_08_bridge_refuses_tokens_it_did_not_hand_out(self) -> None:
        real = self.drop([self.payload_file("real.zip")])["files"][0]["url"]
        token = real.rsplit("/", 1)[1]
        forged = token[:-1] + ("0" if token[-1] != "0" else "1")
        for path in [f"/__host/drop/{forged}", f"/__host/drop/{'0' * 64}", f"/__host/drop/{token.upper()}",
                     f"/__host/drop/{token}/", f"/__host/drop/{token[:-1]}", "/__host/drop/",
                     "/__host/drop/..%2F..%2F..%2Fetc%2Fpasswd", f"/__host/drop/{self.app.tmp}/real.zip",
                     "/__host/", "/__host/other"]:
            self.assertEqual(self.app.fetch(path)["status"], 404, path)
        self.assertEqual(self.app.fetch(real)["status"], 200)
        self.assertEqual(self.app.fetch(real, {"method": "POST", "body": "x"})["status"], 405)

    # -- navigation -------------------------------------------------------------------------------------------
    def test_09_external_links_never_navigate_the_window(self) -> None:
        s = self.s
        s.execute("""
          document.body.insertAdjacentHTML('beforeend',
            '<a id="ext-blank" href="https://example.com/blank" target="_blank" rel="noopener noreferrer">blank</a>' +
            '<a id="ext-same" href="https://example.org/same">same</a>' +
            '<a id="ext-file" href="file:///etc/passwd">file</a>' +
            '<button id="ext-open">open</button>');
          // A listener, not an onclick attribute: the page's policy refuses inline handlers.
          document.getElementById('ext-open').addEventListener('click',
            () => { window.__opened = window.open('https://example.net/opened'); });""")
        for element in ("#ext-blank", "#ext-same", "#ext-file", "#ext-open"):
            s.click(s.find(element))
            time.sleep(0.5)
        # A window.open() without a click is refused outright; with one it opens outside and returns null.
        self.assertTrue(s.execute(
            "return window.__opened === null && window.open('https://example.net/no-gesture') === null"))
        # A script that navigates away on its own gets nowhere: no launch without a click.
        s.execute("setTimeout(() => { location.href = 'https://example.edu/assigned'; }, 0)")
        time.sleep(1)
        self.assertEqual(s.url(), f"{ORIGIN}/index.html")
        self.assertEqual(s.execute("return location.href"), f"{ORIGIN}/index.html")
        self.assertEqual(self.app.external_launches(),
                         ["https://example.com/blank", "https://example.org/same", "https://example.net/opened"])
        self.app.screenshot("09-after-external-links")

    # -- keys -------------------------------------------------------------------------------------------------
    def test_10_no_keyboard_or_wheel_zoom(self) -> None:
        metrics = "return [innerWidth, innerHeight, devicePixelRatio, visualViewport.scale]"
        before = self.s.execute(metrics)
        key(self.app.window, "ctrl+plus", "ctrl+plus", "ctrl+minus", "ctrl+0", "ctrl+equal")
        xdotool("mousemove", str(WEB_VIEW_POINT[0]), str(WEB_VIEW_POINT[1]))
        xdotool("keydown", "ctrl")
        for button in ("4", "4", "5"):
            xdotool("click", button)
        xdotool("keyup", "ctrl")
        time.sleep(0.5)
        self.assertEqual(self.s.execute(metrics), before)

    def test_11_edit_keys_work_in_text_fields(self) -> None:
        s = self.s
        s.execute("document.body.insertAdjacentHTML('beforeend', '<input id=\"edit-field\">');")
        s.click(s.find("#edit-field"))
        xdotool("type", "--delay", "20", "hola mundo")
        value = "return document.getElementById('edit-field').value"
        s.wait_for(value + " === 'hola mundo'")
        steps = [(("ctrl+a", "ctrl+c", "End", "ctrl+v"), "hola mundohola mundo"),
                 (("ctrl+z",), "hola mundo"),
                 (("ctrl+shift+z",), "hola mundohola mundo"),
                 (("ctrl+a", "ctrl+x"), ""),
                 (("ctrl+v",), "hola mundohola mundo")]
        for keys, expected in steps:
            key(self.app.window, *keys)
            try:
                s.wait_for(f"{value} === {expected!r}", timeout=3)
            except TimeoutError:
                self.fail(f"after {keys}: {s.execute(value)!r}, expected {expected!r}")
        self.app.screenshot("11-edit-keys")

    # -- across launches --------------------------------------------------------------------------------------
    def test_12_local_storage_survives_a_restart(self) -> None:
        self.s.execute("localStorage.setItem('charlario.test', 'persisted')")
        self.app.restart()
        self.assertEqual(self.s.execute("return localStorage.getItem('charlario.test')"), "persisted")
        self.app.record_host_drags()

    def test_13_follows_a_dark_theme(self) -> None:
        self.assertFalse(self.s.execute(DARK))
        with CharlarioApp(ARGS.app, out=ARGS.out, env={"GTK_THEME": "Adwaita:dark"}) as dark:
            self.assertTrue(dark.session.execute(DARK))
            time.sleep(0.5)
            dark.screenshot("13-dark-theme")

    def test_14_follows_the_desktop_colour_scheme_and_its_changes(self) -> None:
        portal = subprocess.Popen([ARGS.fake_portal, "1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(portal.stdout.readline().strip(), "ready")
            with CharlarioApp(ARGS.app, out=ARGS.out) as app:
                app.session.wait_for(DARK, timeout=10)
                app.screenshot("14-portal-dark")
                portal.stdin.write("2\n")  # the desktop switches to light
                portal.stdin.flush()
                app.session.wait_for(DARK.replace("return ", "return !"), timeout=10)
                time.sleep(0.5)
                wait_painted(app.window)
                app.screenshot("14-portal-light")
        finally:
            portal.stdin.close()
            portal.wait(10)


def main() -> None:
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--fake-portal", required=True)
    parser.add_argument("--out", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
