"""The workspace in the real desktop host: imports through the file picker and through a real drag onto the window.

Needs an X screen and a session bus; run_host_test.sh starts both. Screenshots of each step go to --out.
The app is the automation test build of the host (the shipped host with WebDriver allowed); the page is the
interface embedded at build time.
"""
from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from host_suite import DEMO, ROOT, parse_args, run_tests
from webdriver import WebKitDriver
from charlario import CharlarioApp
from xdisplay import DragSource, drag, find_window, screenshot, xdotool

ARGS: argparse.Namespace

DEMO_TITLE = "Asado del Sábado"
ORIGIN = "charlario://app"
WEB_VIEW_POINT = (640, 420)  # inside the web view of a 1280 × 840 window at the origin
OUTSIDE_POINT = (1340, 300)  # on the bare screen, right of the window

# Installed before the first import: every address the page asks for from then on, by whichever interface.
RECORD_REQUESTS = """
const seen = window.__requests = [];
const wrap = (owner, name, urlOf) => {
  const original = owner[name];
  owner[name] = function (...args) { seen.push(String(urlOf(args))); return original.apply(this, args); };
};
wrap(window, 'fetch', ([input]) => input instanceof Request ? input.url : new URL(input, location.href).href);
wrap(XMLHttpRequest.prototype, 'open', ([, url]) => new URL(url, location.href).href);
wrap(navigator, 'sendBeacon', ([url]) => new URL(url, location.href).href);
for (const Kind of ['WebSocket', 'EventSource']) {
  const Original = window[Kind];
  window[Kind] = function (url, ...rest) { seen.push(String(url)); return new Original(url, ...rest); };
}
"""

ROWS = "return [...document.querySelectorAll('.chat-item-title')].map(e => e.textContent)"


class WorkspaceInHostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        os.makedirs(ARGS.out, exist_ok=True)
        cls.tmp = tempfile.mkdtemp(prefix="charlario-workspace-")
        env = {
            "XDG_DATA_HOME": os.path.join(cls.tmp, "data"),
            "XDG_CACHE_HOME": os.path.join(cls.tmp, "cache"),
            "XDG_CONFIG_HOME": os.path.join(cls.tmp, "config"),
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
        }
        cls.driver = WebKitDriver(ARGS.app, env, os.path.join(ARGS.out, "webdriver.log"))
        cls.session = cls.driver.session()
        cls.window = find_window("Charlario")
        cls.session.wait_for("return !!document.querySelector('.drop-screen')", timeout=20)
        cls.session.execute(RECORD_REQUESTS)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.delete()
        cls.driver.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def shot(self, name: str) -> None:
        screenshot(self.window, os.path.join(ARGS.out, f"{name}.png"))

    def shot_during_drag(self, name: str) -> None:
        """The window as the screen shows it while a drag is held."""
        # Under a held drag the window repaints only when the pointer moves over it. The driver's own page
        # screenshot waits for a presentation that never comes while the drag holds the pointer, so only the
        # X window is taken here.
        for dx in (6, -6, 0):
            xdotool("mousemove", str(WEB_VIEW_POINT[0] + dx), str(WEB_VIEW_POINT[1]))
            time.sleep(0.3)
        self.shot(name)

    def wait(self, script: str, timeout: float = 20):
        return self.session.wait_for(script, timeout=timeout)

    def test_1_a_file_drag_that_leaves_the_drop_screen_only_changes_it_meanwhile(self) -> None:
        with DragSource(ARGS.drag_source, files=[DEMO]) as source:
            drag(source.centre, WEB_VIEW_POINT, release=False)
            self.wait("return document.querySelector('.dropzone').classList.contains('over')")
            self.assertEqual(self.session.execute("return document.querySelector('.drop-title').textContent"),
                             "Soltalos acá")
            self.shot_during_drag("01-drop-screen-dragging")
            for x in range(WEB_VIEW_POINT[0], OUTSIDE_POINT[0] + 1, 70):
                xdotool("mousemove", str(x), str(OUTSIDE_POINT[1]))
                time.sleep(0.03)
            self.wait("return !document.querySelector('.dropzone').classList.contains('over')")
            xdotool("mouseup", "1")
            source.wait_end()
        time.sleep(0.5)
        self.assertEqual(self.session.execute(ROWS), [])
        self.assertEqual(self.session.execute("return !!document.querySelector('.drop-screen .load-status')"), False)

    def test_2_picks_the_demo_archive_through_the_drop_screen_picker(self) -> None:
        picker = self.session.find(".dropzone input[type=file]")
        self.session.send_keys(picker, DEMO)
        self.wait("return document.querySelectorAll('.chat-item').length === 1")
        self.assertEqual(self.session.execute(ROWS), [DEMO_TITLE])
        self.assertEqual(self.session.execute("return document.querySelector('.chat-id h2').textContent"), DEMO_TITLE)
        self.assertEqual(self.session.execute("return !!document.querySelector('.drop-screen')"), False)
        self.shot("02-picked")

    def test_2b_the_picked_chat_reads_as_bubbles_notices_and_days_in_light_and_dark(self) -> None:
        self.wait("return document.querySelectorAll('.bubble').length > 0")
        self.check_chat_view(self.session)
        self.shot("02-chat-light")
        with CharlarioApp(ARGS.app, out=ARGS.out, env={"GTK_THEME": "Adwaita:dark"}) as dark:
            dark.session.wait_for("return !!document.querySelector('.drop-screen')", timeout=20)
            dark.pick_files(".dropzone input[type=file]", [DEMO])
            dark.session.wait_for("return document.querySelectorAll('.bubble').length > 0", timeout=30)
            self.assertTrue(dark.session.execute("return matchMedia('(prefers-color-scheme: dark)').matches"))
            self.check_chat_view(dark.session)
            time.sleep(0.5)
            dark.screenshot("02-chat-dark")

    def check_chat_view(self, session) -> None:
        # Opens at the end of the conversation, with times, names beside others' bubbles and day labels.
        session.wait_for("const s = document.querySelector('.chat-scroll');"
                         " return s.scrollHeight - s.clientHeight - s.scrollTop < 2", timeout=10)
        times = session.execute("return [...document.querySelectorAll('.bubble .time')].map(e => e.textContent)")
        self.assertTrue(times and all(len(t) == 5 and t[2] == ":" for t in times), times)
        self.assertTrue(session.execute("return document.querySelectorAll('.msg-row:not(.own) .sender').length > 0"))
        session.execute("document.querySelector('button[aria-label=\"Ir al inicio del chat\"]').click()")
        session.wait_for("return document.querySelector('.chat-scroll').scrollTop === 0"
                         " && !!document.querySelector('.vrow[data-row=\"0\"] .day-chip')", timeout=10)
        day = session.execute("return document.querySelector('.vrow[data-row=\"0\"] .day-chip').textContent")
        self.assertRegex(day, r"^\w+, \d{1,2} de \w+ de \d{4}$")
        session.execute("document.querySelector('button[aria-label=\"Ir al final del chat\"]').click()")
        session.wait_for("const s = document.querySelector('.chat-scroll');"
                         " return s.scrollHeight - s.clientHeight - s.scrollTop < 2", timeout=10)

    def test_3_a_real_drag_shows_the_overlay_and_its_drop_imports(self) -> None:
        name = f"Chat de WhatsApp con {DEMO_TITLE} (copia).zip"
        path = os.path.join(self.tmp, name)
        shutil.copyfile(DEMO, path)
        with DragSource(ARGS.drag_source, files=[path]) as source:
            drag(source.centre, WEB_VIEW_POINT, release=False)
            self.wait("return !!document.querySelector('.drop-overlay')")
            self.assertEqual(self.session.execute("return document.querySelector('.drop-overlay').textContent"),
                             "Soltá los .zip para agregarlos")
            self.shot_during_drag("03-workspace-dragging")
            xdotool("mouseup", "1")
            self.assertIn("drag-end", source.wait_end())
        self.wait("return document.querySelectorAll('.chat-item').length === 2 && !document.querySelector('.sidebar-job')")
        self.assertEqual(self.session.execute(ROWS), [DEMO_TITLE, DEMO_TITLE])
        self.assertEqual(self.session.execute("return !!document.querySelector('.drop-overlay')"), False)
        self.assertEqual(self.session.execute("return document.querySelector('.chat-item.active') === "
                                              "document.querySelectorAll('.chat-item')[1]"), True)
        self.assertEqual(self.session.execute("return document.querySelector('.sidebar-error')"), None)
        self.shot("04-dropped")

    def test_3b_a_dropped_archive_shows_its_photo_video_and_voice_note_when_scrolled_to(self) -> None:
        path = os.path.join(self.tmp, "Chat de WhatsApp con Lejos.zip")
        subprocess.run(["node", "-e", "import(process.argv[1]).then((m) => require('fs').writeFileSync("
                        "process.argv[2], m.longMediaChatArchive().bytes))",
                        os.path.join(ROOT, "scripts", "fixtures", "longMediaChat.mjs"), path], check=True)
        with DragSource(ARGS.drag_source, files=[path]) as source:
            drag(source.centre, WEB_VIEW_POINT)
            source.wait_end()
        self.wait("return document.querySelector('.chat-id h2')?.textContent === 'Lejos'")
        self.assertEqual(self.session.execute("return document.querySelectorAll('.att-image, .att-video').length"), 0)
        self.session.execute("document.querySelector('.chat-scroll').scrollTo(0, 0)")
        # The picture straight from the host's range of the dropped file; the video and the voice note fetched
        # from it into blobs, which the web view's player takes.
        self.wait("const img = document.querySelector('.att-image img');"
                  " return !!img && img.naturalWidth === 480 && img.getAttribute('src').startsWith('charlario://app/__host/')")
        self.wait("const v = document.querySelector('video.att-video'); return !!v && v.readyState >= 1 && v.duration === 3")
        self.wait("return document.querySelector('.att-audio .ap-times > :last-child')?.textContent === '0:04'")
        self.shot("03b-dropped-media")
        blobs = self.session.execute("return [document.querySelector('video.att-video').getAttribute('src')]")
        self.session.execute("document.querySelector('button[aria-label=\"Cerrar Lejos\"]').click()")
        self.wait("return ![...document.querySelectorAll('.chat-item-title')].some(e => e.textContent === 'Lejos')")
        left = self.session.execute_async("const [urls, done] = arguments; Promise.all(urls.map(u => fetch(u).then("
                                          "() => u, () => null))).then((r) => done(r.filter(Boolean)))", blobs)
        self.assertEqual(left, [])

    def test_4_no_request_left_the_app_origin(self) -> None:
        requested = self.session.execute("return window.__requests")
        # Loads by the page itself (its script, style sheet, images) and any web request the engine timed.
        loaded = self.session.execute(
            "return [location.href, ...performance.getEntriesByType('resource').map(e => e.name),"
            " ...[...document.querySelectorAll('[src], link[href]')].map(e => e.src || e.href)]")
        foreign = [u for u in requested + loaded
                   if not u.startswith(ORIGIN + "/") and not u.startswith(("blob:", "data:"))]
        self.assertEqual(foreign, [])
        # The dragged archive was read through the host's own origin.
        self.assertTrue(any(u.startswith(ORIGIN + "/__host/") for u in requested), requested)


if __name__ == "__main__":
    ARGS, rest = parse_args(lambda parser: parser.add_argument("--drag-source", required=True))
    run_tests(rest)
