"""The chat's files and statistics panels in the real desktop host on the demo chat: a video's first frame as its
thumbnail, a voice note played from the panel, a link handed to the system, a document saved through the save
dialog, and screenshots of both panels in
light and dark.

Needs an X screen and a session bus; run_host_test.sh starts both. Screenshots go to --out.
"""
from __future__ import annotations

import argparse
import os
import shutil
import tempfile
import time
import unittest
import zipfile

from host_suite import DEMO, parse_args, run_tests
from charlario import CharlarioApp

ARGS: argparse.Namespace

# The chat of the import on screen (the page's warm-up draws bubbles of its own in a hidden layer).
CHAT_SHOWN = ("return !!document.querySelector('.chat-item') && !document.querySelector('.warm-up-layer')"
              " && !!document.querySelector('.app .chat-scroll .bubble')")
FILES = "document.querySelector('aside[aria-label=\"Archivos del chat\"]')"
TOGGLE = 'aside[aria-label="Archivos del chat"] .gallery-audio .ap-toggle'
STATS = "document.querySelector('aside[aria-label=\"Estadísticas del chat\"]')"


def click_button(app: CharlarioApp, label: str, within: str = "document") -> None:
    app.session.execute(f"{within}.querySelector('button[aria-label=\"{label}\"]').click()")


def lines_of(path: str) -> list[str]:
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def click_tab(app: CharlarioApp, name: str) -> None:
    app.session.execute(
        f"[...{FILES}.querySelectorAll('[role=tab]')].find(t => t.textContent.startsWith({name!r})).click()")


def show_panels(app: CharlarioApp, scheme: str) -> None:
    """Both panels on screen in turn, each photographed once its content is drawn."""
    click_button(app, "Archivos del chat")
    app.session.wait_for(f"const img = {FILES}?.querySelector('.gallery-tile img');"
                         "return !!img && img.complete && img.naturalWidth > 0", timeout=15)
    time.sleep(0.3)
    app.screenshot(f"glance-files-{scheme}")
    click_button(app, "Estadísticas del chat")
    app.session.wait_for(f"return !!{STATS}?.querySelector('.month-chart canvas')", timeout=15)
    time.sleep(0.3)
    app.screenshot(f"glance-stats-{scheme}")
    app.session.execute(f"{STATS}.querySelector('.stats-body').scrollTo(0, 10000)")
    time.sleep(0.3)
    app.screenshot(f"glance-stats-charts-{scheme}")


class GlanceInHostTest(unittest.TestCase):
    def test_1_video_thumbnail_voice_note_link_and_save_in_light(self) -> None:
        # The save dialog answers with this path; the saves are logged instead of reported in dialogs.
        tmp = tempfile.mkdtemp(prefix="charlario-glance-")
        self.addCleanup(shutil.rmtree, tmp, True)
        saved = os.path.join(tmp, "guardado.pdf")
        choice = os.path.join(tmp, "save-choice")
        with open(choice, "w") as f:
            f.write(saved + "\n")
        save_log = os.path.join(tmp, "save-log")
        env = {"CHARLARIO_TEST_SAVE_CHOICE": choice, "CHARLARIO_TEST_SAVE_LOG": save_log}
        with CharlarioApp(ARGS.app, out=ARGS.out, env=env) as app:
            app.pick_files("input[type=file]", [DEMO])
            app.session.wait_for(CHAT_SHOWN, timeout=30)
            show_panels(app, "light")
            click_button(app, "Archivos del chat")
            # The video's tile shows its first frame: decoded through GStreamer, not a blank box.
            app.session.wait_for(f"const v = {FILES}.querySelector('.gallery-tile video');"
                                 "return !!v && v.readyState >= 2 && v.videoWidth > 0", timeout=20)
            app.screenshot("glance-video-thumbnail")

            click_tab(app, "Audios")
            app.session.wait_for(f"return !!{FILES}.querySelector('.gallery-audio .ap-toggle')", timeout=10)
            # A real click: the web view plays media only on a user's gesture.
            app.session.click(app.session.find(TOGGLE))
            # Playing: the panel's player shows "Pausar" and its position moves.
            app.session.wait_for(f"const b = {FILES}.querySelector('.gallery-audio .ap-toggle');"
                                 "return b.getAttribute('aria-label') === 'Pausar'", timeout=10)
            app.session.wait_for(f"return {FILES}.querySelector('.gallery-audio .ap-times').textContent.trim()"
                                 ".startsWith('0:01')", timeout=10)
            app.screenshot("glance-voice-note-playing")
            # The bubble of the same note shares the player: pausing in the panel pauses it there too.
            app.session.click(app.session.find(TOGGLE))
            app.session.wait_for(f"return {FILES}.querySelector('.gallery-audio .ap-toggle')"
                                 ".getAttribute('aria-label') === 'Reproducir'", timeout=10)

            click_tab(app, "Enlaces")
            app.session.wait_for(f"return !!{FILES}.querySelector('.gallery-link-url')", timeout=10)
            href = app.session.execute(f"return {FILES}.querySelector('.gallery-link-url').href")
            app.session.click(app.session.find(".gallery-link-url"))
            deadline = time.monotonic() + 10
            while href not in app.external_launches() and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertIn(href, app.external_launches())
            self.assertEqual(app.session.execute("return location.protocol"), "charlario:")

            # "Guardar" saves the document under its own name through the save dialog.
            click_tab(app, "Documentos")
            app.session.wait_for(f"return !!{FILES}.querySelector('.gallery-save')", timeout=10)
            name = app.session.execute(f"return {FILES}.querySelector('.gallery-doc-name').textContent")
            app.session.click(app.session.find('aside[aria-label="Archivos del chat"] .gallery-save'))
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not any(line.startswith("saved") for line in lines_of(save_log)):
                time.sleep(0.2)
            self.assertEqual(lines_of(save_log), [f"ask\t{name}", f"saved\t{saved}"])
            with zipfile.ZipFile(DEMO) as demo, open(saved, "rb") as f:
                self.assertEqual(f.read(), demo.read(name))

            # Going to a message from the panel outlines its bubble in the timeline.
            click_tab(app, "Fotos y videos")
            app.session.execute(f"{FILES}.querySelector('.gallery-go').click()")
            app.session.wait_for("return !!document.querySelector('.bubble.active .att-image')", timeout=10)

    def test_2_both_panels_in_dark(self) -> None:
        with CharlarioApp(ARGS.app, out=ARGS.out, env={"GTK_THEME": "Adwaita:dark"}) as dark:
            dark.pick_files("input[type=file]", [DEMO])
            dark.session.wait_for(CHAT_SHOWN, timeout=30)
            self.assertTrue(dark.session.execute("return matchMedia('(prefers-color-scheme: dark)').matches"))
            show_panels(dark, "dark")


if __name__ == "__main__":
    ARGS, rest = parse_args()
    run_tests(rest)
