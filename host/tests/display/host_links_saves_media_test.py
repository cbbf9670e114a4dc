"""What the real host does with the page's links, downloads and media, on an X screen through WebKitWebDriver.

Links that leave the app (message links, tel:, mailto:) go to the system's handler, recorded by the automation
build; downloads go through the save dialog's stand-in (CHARLARIO_TEST_SAVE_CHOICE) and land where it says; each
media kind of real exports loads and plays through the web view's GStreamer. Run by CTest through
run_links_saves_media.sh, which starts Xvfb and a session bus and makes the media files.
"""
from __future__ import annotations

import argparse
import base64
import json
import os
import subprocess
import sys
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
from charlario import ORIGIN, CharlarioApp  # noqa: E402
from webdriver import WebDriverError  # noqa: E402
from xdisplay import key, screenshot, xdotool  # noqa: E402

ARGS: argparse.Namespace

DEMO = os.path.join(ROOT, "samples", "demo-export.zip")
PAGE = f"{ORIGIN}/index.html"
# Every byte value, so any re-encoding on the way to the disk shows.
BYTES = bytes(range(256)) * 33

# Puts an anchor into the page (over everything, so a real click reaches it) and returns nothing.
ADD_ANCHOR = """
const [id, href, attrs] = arguments;
const a = document.createElement('a');
a.id = id; a.href = href; a.textContent = id;
for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
a.style.cssText = 'position:fixed;left:20px;top:20px;z-index:99999;background:#fff;padding:8px;font-size:20px';
document.body.appendChild(a);
"""

# An anchor that downloads `bytes` (base64) as `name` from a blob: URL, as document links and contact saves do.
ADD_DOWNLOAD = """
const [id, name, b64, type] = arguments;
const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
const a = document.createElement('a');
a.id = id; a.download = name; a.textContent = name;
a.href = URL.createObjectURL(new Blob([bytes], {type}));
a.style.cssText = 'position:fixed;left:20px;top:80px;z-index:99999;background:#fff;padding:8px;font-size:20px';
document.body.appendChild(a);
"""

REMOVE = "document.getElementById(arguments[0])?.remove()"

# Loads one media file from base64 bytes into an element of its kind and reports what the element learned. Audio
# and video are kept as window.__media, with a button (#play-media) that plays them: playback with sound needs a
# click, as in the page.
LOAD_MEDIA = """
const [b64, type, element, done] = arguments;
const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
const url = URL.createObjectURL(new Blob([bytes], {type}));
const report = {};
const fail = (what) => done({...report, error: what});
if (element === 'img') {
  const img = new Image();
  img.onload = () => done({naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight});
  img.onerror = () => fail('image error');
  img.src = url;
  document.body.appendChild(img);
  return;
}
const media = window.__media = element === 'video' ? document.createElement('video') : new Audio();
media.preload = 'metadata';
media.onerror = () => fail('media error ' + (media.error && media.error.code));
const waitFor = window.__waitFor = (event, test) => new Promise(resolve => {
  if (test()) return resolve();
  const check = () => { if (test()) { media.removeEventListener(event, check); resolve(); } };
  media.addEventListener(event, check);
});
(async () => {
  await waitFor('loadedmetadata', () => media.readyState >= 1);
  report.reportedDuration = String(media.duration);
  if (media.duration === Infinity) {
    // Ogg Opus may not know its length before it plays: seek far past the end, then back, as the page does.
    media.currentTime = 1e10;
    await waitFor('durationchange', () => Number.isFinite(media.duration));
    media.currentTime = 0;
  }
  report.duration = media.duration;
  if (element === 'video') { report.videoWidth = media.videoWidth; report.videoHeight = media.videoHeight; }
  const button = document.createElement('button');
  button.id = 'play-media';
  button.textContent = 'play';
  button.style.cssText = 'position:fixed;left:20px;top:140px;z-index:99999;font-size:20px';
  button.onclick = () => { window.__played = media.play().then(() => 'ok', e => String(e)); };
  document.body.appendChild(button);
  done(report);
})().catch(e => fail(String(e)));
document.body.appendChild(media);
media.src = url;
"""

# After the click on #play-media: waits until the position passes 0.3 s (or, with a true argument, until the end,
# reporting the duration then), then pauses.
FOLLOW_PLAYBACK = """
const [toEnd, done] = arguments;
const media = window.__media;
(async () => {
  const played = await window.__played;
  if (played !== 'ok') return done({error: played});
  await window.__waitFor('timeupdate', () => media.currentTime > 0.3);
  const position = media.currentTime;
  if (toEnd) await window.__waitFor('ended', () => media.ended);
  media.pause();
  done(toEnd ? {position, endDuration: media.duration} : {position});
})().catch(e => done({error: String(e)}));
"""


class LinksSavesMediaTest(unittest.TestCase):
    app: CharlarioApp

    @classmethod
    def setUpClass(cls) -> None:
        cls.app = CharlarioApp(ARGS.app, out=ARGS.out)
        cls.choice = os.path.join(cls.app.tmp, "save-choice")
        cls.save_log = os.path.join(cls.app.tmp, "save.log")
        cls.app.env.update({"CHARLARIO_TEST_SAVE_CHOICE": cls.choice, "CHARLARIO_TEST_SAVE_LOG": cls.save_log})
        cls.app.start()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.app.close()

    @property
    def s(self):
        return self.app.session

    # -- helpers ----------------------------------------------------------------------------------------------
    def launches_after(self, before: int, count: int, timeout: float = 5) -> list[str]:
        deadline = time.monotonic() + timeout
        while len(self.app.external_launches()) < before + count and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(0.3)  # a second launch for the same click would show here
        return self.app.external_launches()[before:]

    def assert_still_home(self) -> None:
        self.assertEqual(self.s.execute("return location.href"), PAGE)
        self.assertEqual(self.s.url(), PAGE)

    def click_anchor(self, id: str, href: str, **attrs: str) -> None:
        self.s.execute(ADD_ANCHOR, id, href, attrs)
        self.s.click(self.s.find(f"#{id}"))
        self.s.execute(REMOVE, id)

    def click_on_page(self, css: str) -> None:
        """A real click on the element `css` of the page, once the timeline has settled around it."""
        for attempt in range(5):
            self.s.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'})", css)
            time.sleep(0.3)  # rows of the windowed list are measured and placed after a scroll
            try:
                self.s.click(self.s.find(css))
                return
            except WebDriverError as e:
                if "intercepted" not in str(e) or attempt == 4:
                    raise

    def save_events(self) -> list[tuple[str, str]]:
        try:
            with open(self.save_log, encoding="utf-8") as f:
                return [tuple(line.rstrip("\n").split("\t", 1)) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def choose(self, answer: str) -> None:
        with open(self.choice, "w", encoding="utf-8") as f:
            f.write(answer + "\n")

    def download(self, name: str, data: bytes, type: str = "application/pdf", settle: str = "ask") -> list:
        """Clicks a download of `data` named `name`; returns the save events it caused once `settle` shows."""
        before = len(self.save_events())
        self.s.execute(ADD_DOWNLOAD, "dl", name, base64.b64encode(data).decode(), type)
        self.s.click(self.s.find("#dl"))
        deadline = time.monotonic() + 15
        while not any(e[0] == settle for e in self.save_events()[before:]):
            if time.monotonic() > deadline:
                self.fail(f"no {settle!r} save event; events: {self.save_events()[before:]}")
            time.sleep(0.1)
        time.sleep(0.5)  # anything that follows (a late write, a second event) would show here
        self.s.execute(REMOVE, "dl")
        self.assert_still_home()
        return self.save_events()[before:]

    # -- start ------------------------------------------------------------------------------------------------
    def test_0_a_web_view_that_cannot_be_set_up_ends_the_start_with_status_101(self) -> None:
        env = {**os.environ, **self.app.env, "CHARLARIO_TEST_FAIL_START": "1"}
        run = subprocess.run([ARGS.app], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 101, run.stderr)
        self.assertIn("error while running the application: cannot set up the web view: "
                      "test: the web view could not be set up\n", run.stderr)

    # -- links ------------------------------------------------------------------------------------------------
    def show_only(self, kind: str) -> bool:
        """Chooses `kind` in the chat view's type filter, so its messages are on screen; false without one."""
        return self.s.execute("""
          const select = document.querySelector('select[aria-label="Filtrar por tipo"]');
          if (!select) return false;
          select.value = arguments[0];
          select.dispatchEvent(new Event('change', {bubbles: true}));
          return true;""", kind)

    def test_1_a_message_link_opens_the_system_browser(self) -> None:
        self.s.send_keys(self.s.find(".dropzone input[type=file]"), DEMO)
        self.s.wait_for("return document.querySelectorAll('.chat-item').length === 1", timeout=30)
        self.assertTrue(self.show_only("link"))
        self.s.wait_for("return !!document.querySelector('.bubble .msg-text a')", timeout=10)
        href, target, rel = self.s.execute(
            "const a = document.querySelector('.bubble .msg-text a');"
            "return [a.href, a.getAttribute('target'), a.getAttribute('rel')]")
        self.assertTrue(href.startswith("https://"), href)
        self.assertEqual((target, rel), ("_blank", "noopener noreferrer"))
        before = len(self.app.external_launches())
        self.click_on_page(".bubble .msg-text a")
        self.assertEqual(self.launches_after(before, 1), [href])
        self.assert_still_home()
        self.app.screenshot("links-1-after-message-link")

    def test_2_tel_and_mailto_go_to_the_system_handler(self) -> None:
        before = len(self.app.external_launches())
        self.click_anchor("tel-link", "tel:+5491155550101")
        self.click_anchor("mail-link", "mailto:ruben@ejemplo.com.ar")
        self.click_anchor("blank-link", "https://ejemplo.com.ar/receta?porciones=8", target="_blank",
                          rel="noopener noreferrer")
        self.assertEqual(self.launches_after(before, 3),
                         ["tel:+5491155550101", "mailto:ruben@ejemplo.com.ar",
                          "https://ejemplo.com.ar/receta?porciones=8"])
        self.assert_still_home()
        # The same through a contact card's own lines.
        self.assertTrue(self.show_only("doc"))
        self.s.wait_for("return !!document.querySelector('a.contact-line[href^=\"mailto:\"]')", timeout=10)
        for css in ('a.contact-line[href^="tel:"]', 'a.contact-line[href^="mailto:"]'):
            href = self.s.execute("return document.querySelector(arguments[0]).getAttribute('href')", css)
            before = len(self.app.external_launches())
            self.click_on_page(css)
            self.assertEqual(self.launches_after(before, 1), [href])
            self.assert_still_home()
        self.app.screenshot("links-2-contact-cards")

    # -- downloads --------------------------------------------------------------------------------------------
    def test_3_a_download_lands_where_the_dialog_says_with_its_bytes(self) -> None:
        folder = os.path.join(self.app.tmp, "guardados")
        os.makedirs(folder)
        target = os.path.join(folder, "Presupuesto elegido.pdf")
        self.choose(target)
        events = self.download("Presupuesto asado.pdf", BYTES, settle="saved")
        self.assertEqual(events, [("ask", "Presupuesto asado.pdf"), ("saved", target)])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), BYTES)
        self.assertEqual(os.listdir(folder), ["Presupuesto elegido.pdf"])
        # The dialog confirmed the replacement, so saving over the file replaces it.
        events = self.download("Tío Rubén.vcf", b"BEGIN:VCARD\r\nEND:VCARD\r\n", "text/vcard", settle="saved")
        self.assertEqual(events, [("ask", "Tío Rubén.vcf"), ("saved", target)])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"BEGIN:VCARD\r\nEND:VCARD\r\n")

    def test_4_cancelling_the_dialog_writes_nothing(self) -> None:
        folder = os.path.join(self.app.tmp, "cancelados")
        os.makedirs(folder)
        self.choose("cancel")
        before = len(self.save_events())
        self.download("informe-cancelado.pdf", BYTES)
        time.sleep(1)
        self.assertEqual(self.save_events()[before:], [("ask", "informe-cancelado.pdf")])
        self.assertEqual(os.listdir(folder), [])
        # Nor anywhere a download lands by default.
        home = os.path.expanduser("~")
        for place in (self.app.tmp, home, os.path.join(home, "Downloads"), os.path.join(home, "Descargas")):
            if os.path.isdir(place):
                self.assertFalse([n for n in os.listdir(place) if n.startswith("informe-cancelado")], place)

    def test_5_a_destination_that_cannot_be_written_is_reported_in_spanish(self) -> None:
        blocker = os.path.join(self.app.tmp, "no-es-carpeta")
        with open(blocker, "w") as f:
            f.write("x")
        self.choose(os.path.join(blocker, "informe.pdf"))
        events = self.download("informe.pdf", BYTES, settle="failed")
        self.assertEqual(events, [("ask", "informe.pdf"), ("failed", "No pude guardar «informe.pdf»: la carpeta no existe")])

    def test_6_the_contact_card_save_link_saves_the_vcard(self) -> None:
        # The demo chat's first contact card (documents shown by test 2): same mechanism as any document link.
        self.assertTrue(self.show_only("doc"))
        self.s.wait_for("return !!document.querySelector('.contact-save')", timeout=10)
        name = self.s.execute("return document.querySelector('.contact-save').getAttribute('download')")
        target = os.path.join(self.app.tmp, "contacto.vcf")
        self.choose(target)
        before = len(self.save_events())
        self.click_on_page(".contact-save")
        deadline = time.monotonic() + 15
        while not any(e[0] == "saved" for e in self.save_events()[before:]) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.save_events()[before:], [("ask", name), ("saved", target)])
        with zipfile.ZipFile(DEMO) as z, open(target, "rb") as f:
            self.assertEqual(f.read(), z.read(name))
        self.assert_still_home()

    def test_7_the_real_save_dialog_suggests_the_downloads_name(self) -> None:
        # A launch without the dialog's stand-in; its downloads folder is a fresh one, so Return saves the
        # suggested name there without a question about replacing.
        app = CharlarioApp(ARGS.app, out=ARGS.out)
        downloads = os.path.join(app.tmp, "descargas")
        os.makedirs(downloads)
        os.makedirs(app.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(app.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        with app:
            dialog = self.click_download_in(app, "Presupuesto asado.pdf")
            screenshot(dialog, os.path.join(ARGS.out, "saves-7-real-dialog.png"))
            key(dialog, "Return")
            target = os.path.join(downloads, "Presupuesto asado.pdf")
            deadline = time.monotonic() + 15
            while not (os.path.exists(target) and os.path.getsize(target) == len(BYTES)):
                if time.monotonic() > deadline:
                    self.fail(f"nothing saved; the folder holds {os.listdir(downloads)}")
                time.sleep(0.2)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), BYTES)

            # A folder the dialog accepts but where no file can be made (/proc): once the dialog has closed, the
            # failure shows in a dialog of its own.
            dialog = self.click_download_in(app, "informe.pdf")
            key(dialog, "ctrl+a")
            xdotool("type", "--delay", "10", "/proc/informe.pdf")
            key(dialog, "Return")
            self.wait_window(lambda w: w == dialog, gone=True)
            report = self.wait_window(lambda w: w != app.window and self.is_dialog_of(app, w))
            screenshot(report, os.path.join(ARGS.out, "saves-7-failure-dialog.png"))
            key(report, "Return")
            self.wait_window(lambda w: w == report, gone=True)
            self.assertFalse(os.path.exists("/proc/informe.pdf"))
            self.assertEqual(app.session.execute("return location.href"), PAGE)

    @staticmethod
    def visible_windows() -> list[int]:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], capture_output=True, text=True)
        return [int(w) for w in found.stdout.split()]

    @staticmethod
    def is_dialog_of(app: CharlarioApp, window: int) -> bool:
        pid = subprocess.run(["xdotool", "getwindowpid", str(window)], capture_output=True, text=True).stdout.strip()
        main = subprocess.run(["xdotool", "getwindowpid", str(app.window)], capture_output=True, text=True).stdout
        return bool(pid) and pid == main.strip()

    def wait_window(self, test, gone: bool = False, timeout: float = 15) -> int:
        deadline = time.monotonic() + timeout
        while True:
            matches = [w for w in self.visible_windows() if test(w)]
            if gone and not matches:
                return 0
            if not gone and matches:
                time.sleep(0.5)  # let it draw
                return matches[-1]
            if time.monotonic() > deadline:
                self.fail("window did not " + ("go" if gone else "show"))
            time.sleep(0.2)

    def click_download_in(self, app: CharlarioApp, name: str) -> int:
        """Clicks a download named `name` in `app` and returns the save dialog's window."""
        app.session.execute(ADD_DOWNLOAD, "dl", name, base64.b64encode(BYTES).decode(), "application/pdf")
        app.session.click(app.session.find("#dl"))
        app.session.execute(REMOVE, "dl")
        return self.wait_window(lambda w: xdotool("getwindowname", str(w)) == "Guardar archivo")

    # -- media ------------------------------------------------------------------------------------------------
    def test_8_every_media_kind_of_real_exports_loads_and_plays(self) -> None:
        with open(os.path.join(ARGS.media, "media-kinds.json"), encoding="utf-8") as f:
            kinds = json.load(f)
        failures = []
        for kind in kinds:
            with open(os.path.join(ARGS.media, kind["name"]), "rb") as f:
                data = base64.b64encode(f.read()).decode()
            with self.subTest(kind["name"]):
                got = self.s.execute_async(LOAD_MEDIA, data, kind["type"], kind["element"], timeout=20)
                # WebKitGTK 2.50 tells a short length for Ogg Opus with metadata-only preloading (about 2 s of a
                # 4 s note) and the true one once played to the end: play voice notes through.
                opus = kind["type"] == "audio/ogg"
                if kind["element"] != "img" and "error" not in got:
                    self.s.click(self.s.find("#play-media"))
                    got.update(self.s.execute_async(FOLLOW_PLAYBACK, opus, timeout=20))
                    self.s.execute("window.__media.remove(); document.getElementById('play-media').remove()")
                print(f"  {kind['name']}: {got}", file=sys.stderr)
                if "error" in got:
                    failures.append((kind["name"], got))
                    continue
                if kind["element"] == "img":
                    self.assertEqual((got["naturalWidth"], got["naturalHeight"]), (kind["width"], kind["height"]))
                    continue
                self.assertGreater(got["position"], 0.3)
                if opus:
                    self.assertTrue(0 < got["duration"] <= kind["seconds"] + 0.25, got)
                    self.assertAlmostEqual(got["endDuration"], kind["seconds"], delta=0.25)
                else:
                    self.assertAlmostEqual(got["duration"], kind["seconds"], delta=0.25)
                if kind["element"] == "video":
                    self.assertEqual((got["videoWidth"], got["videoHeight"]), (kind["width"], kind["height"]))
        self.assertEqual(failures, [])


def main() -> None:
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--media", required=True, help="folder written by scripts/fixtures/media.mjs --out")
    parser.add_argument("--out", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
