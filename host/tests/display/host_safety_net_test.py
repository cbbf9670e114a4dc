"""The host's safety net in the real window, on an X screen through WebKitWebDriver: the page's process in its
sandbox, the window recovering from that process's death, the main frame kept on the app, the context menu without
navigation, links handed to the system without their query, the page's Content-Security-Policy, and slices of a
dropped file served for a video to seek in. Run by CTest through run_safety_net.sh (Xvfb and a session bus).
"""
from __future__ import annotations

import argparse
import base64
import glob
import json
import os
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
from charlario import ORIGIN, CharlarioApp  # noqa: E402
from webdriver import WebDriverError  # noqa: E402
from xdisplay import window_geometry, xdotool  # noqa: E402

ARGS: argparse.Namespace

DEMO = os.path.join(ROOT, "samples", "demo-export.zip")
PAGE = f"{ORIGIN}/index.html"
RECOVERY_TEXT = "La ventana se recuperó de un error. Volvé a abrir tus chats."
WEB_PROCESS = "WebKitWebProces"  # /proc/PID/comm keeps 15 characters

# The policy violations the page reports from now on, kept in window.__violations.
RECORD_VIOLATIONS = """
window.__violations = [];
document.addEventListener('securitypolicyviolation',
  e => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
"""

# A fixed element over the page (so a real click reaches it); returns its centre in page coordinates.
ADD_ELEMENT = """
const [id, html, top] = arguments;
document.getElementById(id)?.remove();
const holder = document.createElement('div');
holder.id = id;
holder.innerHTML = html;
holder.style.cssText = `position:fixed;left:20px;top:${top}px;z-index:99999;background:#fff;padding:8px;font-size:20px`;
document.body.appendChild(holder);
const r = holder.firstElementChild.getBoundingClientRect();
return [r.left + r.width / 2, r.top + r.height / 2];
"""


def descendants(root: int) -> list[int]:
    """Every process below `root`."""
    children: dict[int, list[int]] = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.split("/")[2]))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def comm(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


class SafetyNetCase(unittest.TestCase):
    env: dict[str, str] = {}

    @classmethod
    def setUpClass(cls) -> None:
        cls.app = CharlarioApp(ARGS.app, drag_source=ARGS.drag_source, out=ARGS.out, env=dict(cls.env))
        cls.prepare(cls.app)
        cls.app.start()

    @classmethod
    def prepare(cls, app: CharlarioApp) -> None:
        pass

    @classmethod
    def tearDownClass(cls) -> None:
        try:
            cls.app.session.delete()
        except WebDriverError:
            pass  # already ended with its page
        cls.app.session = None
        cls.app.close()

    @property
    def s(self):
        return self.app.session

    def processes(self, name: str) -> list[int]:
        return [p for p in descendants(self.app.driver.process.pid) if comm(p) == name]

    def web_process(self) -> int:
        deadline = time.monotonic() + 10
        while not (found := self.processes(WEB_PROCESS)):
            if time.monotonic() > deadline:
                self.fail("no web process")
            time.sleep(0.1)
        self.assertEqual(len(found), 1, found)
        return found[0]

    def app_process(self) -> int:
        found = [p for p in descendants(self.app.driver.process.pid) if comm(p).startswith("charlario")]
        self.assertEqual(len(found), 1, found)
        return found[0]

    def screen_point(self, page_xy: list[float]) -> tuple[int, int]:
        """Where a point of the page is on the screen: the web view fills the window below its menu bar."""
        x, y, _, height = window_geometry(self.app.window)
        inner = self.s.execute("return window.innerHeight")
        return int(x + page_xy[0]), int(y + height - inner + page_xy[1])


class SandboxTest(SafetyNetCase):
    @classmethod
    def prepare(cls, app: CharlarioApp) -> None:
        cls.home = os.path.join(app.tmp, "home")
        os.makedirs(cls.home)
        cls.secret = os.path.join(cls.home, "secreto.txt")
        with open(cls.secret, "w") as f:
            f.write("no lo leas\n")
        app.env["HOME"] = cls.home

    def test_the_pages_process_cannot_read_the_home_folder(self) -> None:
        web = self.web_process()
        # The file system as the web process sees it: its own mounts, without the user's home.
        self.assertNotEqual(os.readlink(f"/proc/{web}/ns/mnt"), os.readlink(f"/proc/{self.app_process()}/ns/mnt"))
        self.assertTrue(os.path.exists(f"/proc/{web}/root/usr/lib"))
        self.assertFalse(os.path.exists(f"/proc/{web}/root{self.secret}"))
        self.assertTrue(os.path.exists(f"/proc/{self.app_process()}/root{self.secret}"))
        # …and the app works inside it: the page, an import, media.
        self.s.execute(RECORD_VIOLATIONS)
        self.app.pick_files(".dropzone input[type=file]", [DEMO])
        self.s.wait_for("return document.querySelectorAll('.chat-item').length === 1", timeout=30)
        self.assertEqual(self.s.execute("return window.__violations"), [])


class SandboxUnavailableTest(SafetyNetCase):
    env = {"CHARLARIO_TEST_SANDBOX_LAUNCHER": "/bin/false"}

    def test_the_app_runs_without_it_and_says_so(self) -> None:
        web = self.web_process()
        self.assertEqual(os.readlink(f"/proc/{web}/ns/mnt"), os.readlink(f"/proc/{self.app_process()}/ns/mnt"))
        self.assertTrue(self.s.execute("return !!document.querySelector('.dropzone')"))
        logs = ""
        for path in glob.glob(os.path.join(ARGS.out, "webdriver-*.log")):
            with open(path, encoding="utf-8", errors="replace") as f:
                logs += f.read()
        self.assertIn("charlario: the page runs without its sandbox: bubblewrap cannot start here", logs)


class WindowTest(SafetyNetCase):
    """One launch for the page-level checks; crash recovery runs last, as it reloads the page."""

    env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}

    @classmethod
    def prepare(cls, app: CharlarioApp) -> None:
        cls.menu_log = os.path.join(app.tmp, "menus.log")
        cls.save_log = os.path.join(app.tmp, "save.log")
        cls.choice = os.path.join(app.tmp, "save-choice")
        cls.crash_log = os.path.join(app.tmp, "crash.log")
        with open(cls.choice, "w") as f:
            f.write("cancel\n")
        app.env.update({"CHARLARIO_TEST_MENU_LOG": cls.menu_log, "CHARLARIO_TEST_SAVE_LOG": cls.save_log,
                        "CHARLARIO_TEST_SAVE_CHOICE": cls.choice, "CHARLARIO_TEST_CRASH_LOG": cls.crash_log})

    def read(self, path: str) -> list[str]:
        try:
            with open(path, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def assert_still_home(self, marker: str) -> None:
        """The page is the same page: same address, and the mark a script left in it is still there."""
        time.sleep(0.8)
        self.assertEqual(self.s.execute("return location.href"), PAGE)
        self.assertEqual(self.s.execute("return window.__mark"), marker)

    def test_1_the_main_frame_stays_on_the_app(self) -> None:
        self.s.execute("window.__mark = 'sigo acá'")
        token = "ab" * 32
        targets = [  # script expressions
            "'data:text/html,<h1>x</h1>'",
            "'file:///etc/passwd'",
            "'charlario://otro/index.html'",
            f"'charlario://app/__host/drop/{token}'",
            "'about:blank'",
        ]
        for target in targets:
            with self.subTest(target):
                self.s.execute(f"location.href = {target}")
                self.assert_still_home("sigo acá")
        # The page's own blob: URLs are never shown: clicked, or opened by a script, they go to the save dialog.
        before = len(self.read(self.save_log))
        self.s.execute(ADD_ELEMENT, "blob-link", "<a id='b' href='#'>abrir</a>", 20)
        self.s.execute("document.getElementById('b').href = URL.createObjectURL(new Blob(['%PDF-1.4'],"
                       " {type: 'application/pdf'}))")
        self.s.click(self.s.find("#b"))
        self.s.execute("location.href = URL.createObjectURL(new Blob(['<h1>x</h1>'], {type: 'text/html'}))")
        deadline = time.monotonic() + 10
        while len(self.read(self.save_log)) < before + 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual([line.split("\t")[0] for line in self.read(self.save_log)[before:]], ["ask", "ask"])
        self.assert_still_home("sigo acá")
        self.s.execute("document.getElementById('blob-link').remove()")

    def test_2_mail_and_phone_links_reach_the_system_without_their_query(self) -> None:
        links = {"mail": "mailto:amigo@ejemplo.com?bcc=otro@ejemplo.net&attach=/etc/passwd&body=hola",
                 "tel": "tel:+5491155550101?x=1#y"}
        before = len(self.app.external_launches())
        for id, href in links.items():
            self.s.execute(ADD_ELEMENT, id, f"<a href='{href}'>{id}</a>", 20)
            self.s.click(self.s.find(f"#{id} a"))
            self.s.execute("document.getElementById(arguments[0]).remove()", id)
        deadline = time.monotonic() + 5
        while len(self.app.external_launches()) < before + 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.app.external_launches()[before:], ["mailto:amigo@ejemplo.com", "tel:+5491155550101"])

    def test_3_the_context_menu_has_no_navigation(self) -> None:
        png = subprocess.run(["convert", "-size", "60x40", "xc:#3a7", "png:-"], capture_output=True, check=True).stdout
        self.s.execute("window.__png = URL.createObjectURL(new Blob([Uint8Array.from(atob(arguments[0]),"
                       " c => c.charCodeAt(0))], {type: 'image/png'}))", base64.b64encode(png).decode())
        targets = {
            "link": "<a href='https://ejemplo.com.ar/receta'>receta</a>",
            "image": "<img width='60' height='40'>",
            "text": "<span>Hola, ¿vienen el domingo?</span>",
        }
        forbidden = {"open-link", "open-link-in-new-window", "download-link-to-disk", "open-image-in-new-window",
                     "download-image-to-disk", "open-frame-in-new-window", "go-back", "go-forward", "stop",
                     "reload", "open-video-in-new-window", "open-audio-in-new-window", "download-video-to-disk",
                     "download-audio-to-disk"}
        menus = {}
        for name, html in targets.items():
            centre = self.s.execute(ADD_ELEMENT, "menu-target", html, 200)
            self.s.execute("const img = document.querySelector('#menu-target img'); if (img) img.src = window.__png;"
                           "const span = document.querySelector('#menu-target span');"
                           "if (span) getSelection().selectAllChildren(span);")
            time.sleep(0.3)
            before = len(self.read(self.menu_log))
            x, y = self.screen_point(centre)
            xdotool("mousemove", str(x), str(y))
            xdotool("click", "3")
            deadline = time.monotonic() + 5
            while len(self.read(self.menu_log)) == before and time.monotonic() < deadline:
                time.sleep(0.1)
            if name == "text":
                self.app.screenshot("safety-net-context-menu-text")
            xdotool("key", "Escape")
            lines = self.read(self.menu_log)[before:]
            self.assertEqual(len(lines), 1, f"{name}: {lines}")
            menus[name] = set(lines[0].split())
            time.sleep(0.3)
        self.s.execute("document.getElementById('menu-target').remove()")
        print(f"  menus: {menus}", file=sys.stderr)
        for name, items in menus.items():
            self.assertFalse(items & forbidden, name)
        self.assertIn("copy-link-to-clipboard", menus["link"])
        self.assertIn("copy-image-to-clipboard", menus["image"])
        self.assertIn("copy", menus["text"])

    def test_4_the_page_policy_refuses_inline_scripts(self) -> None:
        self.s.execute(RECORD_VIOLATIONS)
        policy = self.app.fetch(PAGE)["headers"].get("content-security-policy", "")
        self.assertIn("script-src 'self' 'wasm-unsafe-eval'", policy)
        ran = self.s.execute_async("""
          const done = arguments[0];
          window.__inline = false;
          const s = document.createElement('script');
          s.textContent = 'window.__inline = true';
          document.head.appendChild(s);
          let evaluated = false;
          try { eval('1'); evaluated = true; } catch (e) {}
          setTimeout(() => done([window.__inline, evaluated]), 300);""")
        self.assertEqual(ran, [False, False])
        violations = self.s.execute("return window.__violations")
        self.assertTrue(any(v.startswith("script-src") for v in violations), violations)

    def test_5_slices_of_a_dropped_file_show_a_photo_and_a_seekable_video(self) -> None:
        with open(os.path.join(ARGS.media, "media-kinds.json"), encoding="utf-8") as f:
            kinds = {k["element"]: k for k in json.load(f)}
        parts = {}
        for element in ("video", "img"):
            with open(os.path.join(ARGS.media, kinds[element]["name"]), "rb") as f:
                parts[element] = f.read()
        # Stored in the middle of a larger file, as entries are in an archive.
        head, middle, tail = os.urandom(4099), os.urandom(333), os.urandom(777)
        archive = os.path.join(self.app.tmp, "export.zip")
        with open(archive, "wb") as f:
            f.write(head + parts["video"] + middle + parts["img"] + tail)
        video_at = len(head)
        photo_at = video_at + len(parts["video"]) + len(middle)
        self.app.record_host_drags()
        events = self.app.drop_files([archive])
        file = next(e for e in events if e.get("phase") == "drop")["files"][0]
        video = f"{file['url']}/{video_at}-{video_at + len(parts['video'])}/VID-20240101-WA0001.mp4"
        photo = f"{file['url']}/{photo_at}-{photo_at + len(parts['img'])}/IMG-20240101-WA0002.jpg"
        got = self.app.fetch(video, {"headers": {"Range": "bytes=0-63"}})
        self.assertEqual((got["status"], got["headers"]["content-type"], got["headers"]["content-range"]),
                         (206, "video/mp4", f"bytes 0-63/{len(parts['video'])}"))
        self.assertEqual(got["hex"], parts["video"][:64].hex())
        report = self.s.execute_async("""
          const [video, photo, done] = arguments;
          const img = new Image();
          const shown = new Promise((resolve, reject) => { img.onload = resolve; img.onerror = reject; });
          img.src = photo;
          // The web view's media player takes no private scheme: a video gets its slice's bytes as a blob.
          const v = document.createElement('video');
          v.preload = 'auto'; v.muted = true;
          v.onerror = () => done({error: v.error && v.error.code});
          v.onloadedmetadata = () => {
            const duration = v.duration;
            v.onseeked = () => shown.then(() => done({duration, seekedTo: v.currentTime, width: v.videoWidth,
              photo: [img.naturalWidth, img.naturalHeight]}), () => done({error: 'photo'}));
            v.currentTime = duration / 2;
          };
          document.body.appendChild(v);
          fetch(video).then(r => r.blob()).then(b => { v.src = URL.createObjectURL(b); });""", video, photo,
                                      timeout=20)
        print(f"  slices: {report}", file=sys.stderr)
        self.assertNotIn("error", report)
        self.assertEqual(report["width"], kinds["video"]["width"])
        self.assertAlmostEqual(report["seekedTo"], report["duration"] / 2, delta=0.6)
        self.assertEqual(report["photo"], [kinds["img"]["width"], kinds["img"]["height"]])
        self.s.execute("document.querySelectorAll('video').forEach(v => v.remove())")

    def test_6_the_page_speaks_rioplatense_spanish_whatever_the_locale(self) -> None:
        got = self.s.execute(
            "return [navigator.language, new Date(2021, 5, 15).toLocaleDateString(), document.fullscreenEnabled]")
        self.assertEqual(got, ["es-AR", "15/6/2021", True])

    def test_9_the_window_recovers_when_the_pages_process_dies(self) -> None:
        self.app.pick_files(".dropzone input[type=file]", [DEMO])
        self.s.wait_for("return document.querySelectorAll('.chat-item').length === 1", timeout=30)
        app, web = self.app_process(), self.web_process()
        danger = self.s.execute("return getComputedStyle(document.documentElement).getPropertyValue('--danger')")
        top = window_geometry(self.app.window)[3] - self.s.execute("return window.innerHeight")
        os.kill(web, signal.SIGKILL)
        # WebDriver ends its session with the page, so the window is read from the screen: the notice's band
        # (the danger colour) across the top of the page, over the drop screen of a fresh page.
        deadline = time.monotonic() + 20
        while not all(self.pixel(x, top + 12) == rgb(danger) for x in (8, 640, 1270)):
            if time.monotonic() > deadline:
                self.app.screenshot("safety-net-not-recovered")
                self.fail(f"no recovery notice; the top of the page is {self.pixel(640, top + 12)}")
            time.sleep(0.3)
        self.app.screenshot("safety-net-recovered")
        self.assertEqual(self.app_process(), app)
        self.assertNotIn(web, self.processes(WEB_PROCESS))
        self.assertEqual(len(self.processes(WEB_PROCESS)), 1)

    def test_9b_the_window_gives_up_and_says_so_when_the_process_keeps_dying(self) -> None:
        # The death above cost the first of this minute's three reloads: two more deaths reload, the next does not.
        for _ in range(2):
            web = self.web_process()
            os.kill(web, signal.SIGKILL)
            deadline = time.monotonic() + 20
            while web in (found := self.processes(WEB_PROCESS)) or not found:
                if time.monotonic() > deadline:
                    self.fail("the web process was not replaced")
                time.sleep(0.2)
        self.assertEqual(self.read(self.crash_log), [])
        os.kill(self.web_process(), signal.SIGKILL)
        deadline = time.monotonic() + 10
        while not self.read(self.crash_log):
            if time.monotonic() > deadline:
                self.fail("the window did not say it gave up")
            time.sleep(0.2)
        self.assertEqual(self.read(self.crash_log),
                         ["La ventana falló varias veces seguidas y no se vuelve a cargar."])
        self.app_process()  # the application is still there to show the message

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        shot = subprocess.run(["import", "-window", str(self.app.window), "png:-"], capture_output=True).stdout
        value = subprocess.run(["convert", "png:-", "-crop", f"1x1+{x}+{y}", "-format", "%[fx:int(255*r)] "
                                "%[fx:int(255*g)] %[fx:int(255*b)]", "info:"], input=shot, capture_output=True)
        return tuple(int(v) for v in value.stdout.split()) if value.returncode == 0 else (-1, -1, -1)


def rgb(css: str) -> tuple[int, int, int]:
    """A "#rrggbb" colour as numbers."""
    css = css.strip().lstrip("#")
    return int(css[0:2], 16), int(css[2:4], 16), int(css[4:6], 16)


def main() -> None:
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--out", required=True)
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.out, exist_ok=True)
    program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
