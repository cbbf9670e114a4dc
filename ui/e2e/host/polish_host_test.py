"""Everyday details in the real desktop host on the demo chat, under LANG=C.UTF-8: the filter bar's dd/mm/aaaa and
the Ctrl+ hints, the lightbox stepping to the next photo and saving it under its own name through the save dialog,
sender names in the dark appearance at 4.5:1 or more on their bubbles, each sender its own colour, and a chat
that ends in photos opening exactly at its end once their heights settle.

Needs an X screen and a session bus; run_host_test.sh starts both. Screenshots go to --out.
"""
from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from host_suite import DEMO, ROOT, parse_args, run_tests
from charlario import CharlarioApp

ARGS: argparse.Namespace

PHOTOS = ["IMG-20240315-WA0003.png", "IMG-20240318-WA0010.jpg"]
CHAT_SHOWN = "return !!document.querySelector('.chat-scroll .bubble .sender')"
DIALOG = "document.querySelector('.lightbox')"

# Every sender name on screen: its colour's contrast on its bubble (WCAG relative luminance), and the colour.
SENDER_CONTRASTS = """
const rgb = (s) => s.match(/[\\d.]+/g).slice(0, 3).map(Number);
const lum = (c) => { const [r, g, b] = c.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
return [...document.querySelectorAll('.msg-row:not(.own) .sender')].map((el) => {
  const fg = lum(rgb(getComputedStyle(el).color));
  const bg = lum(rgb(getComputedStyle(el.closest('.bubble')).backgroundColor));
  return [el.textContent, getComputedStyle(el).color, (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05)];
});
"""


def open_demo(app: CharlarioApp) -> None:
    """The demo chat dropped on the window as a person drags it (its pictures then come from the host's slices of
    the file), or picked where no drag source is given."""
    if ARGS.drag_source:
        app.record_host_drags()
        app.drop_files([DEMO])
    else:
        app.pick_files("input[type=file]", [DEMO])
    app.session.wait_for(CHAT_SHOWN, timeout=30)


def lines_of(path: str) -> list[str]:
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


class PolishInHostTest(unittest.TestCase):
    def test_1_filter_bar_hints_and_lightbox_under_c_locale(self) -> None:
        tmp = tempfile.mkdtemp(prefix="charlario-polish-")
        self.addCleanup(shutil.rmtree, tmp, True)
        saved = os.path.join(tmp, "foto")
        choice = os.path.join(tmp, "save-choice")
        with open(choice, "w") as f:
            f.write(saved + "\n")
        save_log = os.path.join(tmp, "save-log")
        env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "CHARLARIO_TEST_SAVE_CHOICE": choice,
               "CHARLARIO_TEST_SAVE_LOG": save_log}
        with CharlarioApp(ARGS.app, drag_source=ARGS.drag_source, out=ARGS.out, env=env) as app:
            open_demo(app)
            self.assertEqual(app.session.execute(
                "return [...document.querySelectorAll('.date-filter input')].map((i) => i.placeholder)"),
                ["dd/mm/aaaa", "dd/mm/aaaa"])
            self.assertIn("(Ctrl+F ·", app.session.execute(
                "return document.querySelector('input[aria-label=\"Buscar en el chat\"]').placeholder"))
            self.assertTrue(app.session.execute(
                "return document.querySelector('input[aria-label=\"Buscar en todos los chats\"]')"
                ".placeholder.endsWith('(Ctrl+K)')"))
            app.screenshot("polish-filter-bar-c-locale")

            # The lightbox from the files panel, one step forward, then "Guardar".
            app.session.execute("document.querySelector('button[aria-label=\"Archivos del chat\"]').click()")
            app.session.wait_for(f"return !!document.querySelector('button[aria-label=\"Ver {PHOTOS[0]}\"]')",
                                 timeout=15)
            app.session.execute(f"document.querySelector('button[aria-label=\"Ver {PHOTOS[0]}\"]').click()")
            app.session.wait_for(f"return !!{DIALOG}", timeout=10)
            app.session.click(app.session.find('.lightbox button[aria-label="Foto siguiente"]'))
            app.session.wait_for(f"const img = {DIALOG}.querySelector('img');"
                                 f"return {DIALOG}.getAttribute('aria-label') === {PHOTOS[1]!r} &&"
                                 " img.complete && img.naturalWidth > 0", timeout=15)
            time.sleep(0.3)
            app.screenshot("polish-lightbox")
            app.session.click(app.session.find(".lightbox-save"))
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not any(line.startswith("saved") for line in lines_of(save_log)):
                time.sleep(0.2)
            self.assertEqual(lines_of(save_log), [f"ask\t{PHOTOS[1]}", f"saved\t{saved}"])
            with zipfile.ZipFile(DEMO) as demo, open(saved, "rb") as f:
                self.assertEqual(f.read(), demo.read(PHOTOS[1]))

    def test_2_sender_names_in_dark(self) -> None:
        with CharlarioApp(ARGS.app, out=ARGS.out, env={"GTK_THEME": "Adwaita:dark"}) as dark:
            dark.pick_files("input[type=file]", [DEMO])
            dark.session.wait_for(CHAT_SHOWN, timeout=30)
            self.assertTrue(dark.session.execute("return matchMedia('(prefers-color-scheme: dark)').matches"))
            # Rows are drawn again while the view settles at the end: read them once some are there.
            deadline = time.monotonic() + 10
            names = dark.session.execute(SENDER_CONTRASTS)
            while not names and time.monotonic() < deadline:
                time.sleep(0.2)
                names = dark.session.execute(SENDER_CONTRASTS)
            self.assertGreater(len(names), 0)
            for name, colour, ratio in names:
                self.assertGreaterEqual(ratio, 4.5, f"{name} {colour}")
            colours = {name: colour for name, colour, _ in names}
            self.assertEqual(len(set(colours.values())), len(colours), colours)
            dark.screenshot("polish-sender-names-dark")

    def test_3_a_chat_ending_in_photos_opens_exactly_at_its_end(self) -> None:
        tmp = tempfile.mkdtemp(prefix="charlario-polish-")
        self.addCleanup(shutil.rmtree, tmp, True)
        path = os.path.join(tmp, "Chat de WhatsApp con Fotos al final.zip")
        subprocess.run(["node", "-e", "import(process.argv[1]).then((m) => require('fs').writeFileSync("
                        "process.argv[2], m.photosAtEndArchive().bytes))",
                        os.path.join(ROOT, "scripts", "fixtures", "longMediaChat.mjs"), path], check=True)
        env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        with CharlarioApp(ARGS.app, out=ARGS.out, env=env) as app:
            app.pick_files("input[type=file]", [path])
            session = app.session
            session.wait_for("return document.querySelectorAll('.att-image img').length === 3"
                             " && [...document.querySelectorAll('.att-image img')].every((i) => i.complete"
                             " && i.naturalHeight > 0)", timeout=30)
            # The pictures' heights settle after they load; the view must follow them down to the end.
            time.sleep(1.5)
            gap = session.execute("""const s = document.querySelector('.chat-scroll');
              const last = [...s.querySelectorAll('.bubble')].pop().getBoundingClientRect();
              return [s.scrollHeight - s.clientHeight - s.scrollTop, last.bottom - s.getBoundingClientRect().bottom];""")
            self.assertLess(gap[0], 1, "the view stopped short of the end")
            self.assertLessEqual(gap[1], 0, "the last bubble is cut off at the bottom edge")
            app.screenshot("polish-photos-at-end")


if __name__ == "__main__":
    ARGS, rest = parse_args(lambda parser: parser.add_argument("--drag-source", default=None))
    run_tests(rest)
