"""Voice notes in the real desktop host: their length before they play, a bar and times that stay consistent while
they play, and the speed shared by every view of one player.

WebKitGTK's metadata-only loading of an Ogg Opus note reports about 2 s of a 4 s note; the page reads the length
from the note's last page instead. Needs an X screen and a session bus; run_host_test.sh starts both; the test
writes its archive (scripts/fixtures/voiceNoteChat.mjs). Screenshots go to --out.
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import time
import unittest

from host_suite import ROOT, parse_args, run_tests
from charlario import CharlarioApp
from webdriver import ELEMENT_KEY

ARGS: argparse.Namespace

# Each player in the chat's order: its two times, the bar's value and end, the speed and the toggle's name.
PLAYERS = """
return [...document.querySelectorAll('.audio-player')].map(p => {
  const bar = p.querySelector('.ap-seek');
  return {times: [...p.querySelectorAll('.ap-times span')].map(s => s.textContent),
          value: Number(bar.value), max: Number(bar.max),
          rate: p.querySelector('.ap-rate').textContent,
          toggle: p.querySelector('.ap-toggle').getAttribute('aria-label')};
});
"""


def seconds(text: str) -> int:
    minutes, secs = text.split(":")
    return int(minutes) * 60 + int(secs)


class VoiceNoteLengths:
    """The length before playing, for an archive imported one way or the other (the notes' addresses differ)."""

    app: CharlarioApp
    way: str

    @classmethod
    def import_archive(cls) -> None:
        raise NotImplementedError

    @classmethod
    def setUpClass(cls) -> None:
        cls.app = CharlarioApp(ARGS.app, drag_source=ARGS.drag_source, out=ARGS.out).start()
        cls.import_archive()
        cls.app.session.wait_for("return document.querySelectorAll('.audio-player').length === 2", timeout=30)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.app.close()

    @property
    def s(self):
        return self.app.session

    def players(self) -> list[dict]:
        return self.s.execute(PLAYERS)

    def click(self, index: int, css: str) -> None:
        element = self.s.execute(f"return document.querySelectorAll('.audio-player {css}')[{index}]")
        self.s.click(element[ELEMENT_KEY])

    def assert_consistent(self, player: dict) -> None:
        position, length = (seconds(t) for t in player["times"])
        self.assertLessEqual(position, length, player)
        self.assertLessEqual(player["value"], player["max"], player)

    def test_1_both_notes_show_their_real_length_before_playing(self) -> None:
        self.s.wait_for("return [...document.querySelectorAll('.ap-times span:last-child')]"
                        ".map(s => s.textContent).join() === '0:04,0:47'", timeout=10)
        players = self.players()
        self.assertEqual([p["times"] for p in players], [["0:00", "0:04"], ["0:00", "0:47"]])
        self.assertEqual([p["max"] for p in players], [4, 47])
        self.app.screenshot(f"voice-notes-before-playing-{self.way}")


class VoiceNotePlayback(VoiceNoteLengths):
    """Playing, speed and slider, on top of the lengths."""

    def test_2_the_bar_and_times_follow_a_note_to_its_end(self) -> None:
        self.click(0, ".ap-toggle")
        samples = []
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            player = self.players()[0]
            samples.append(player)
            if player["toggle"] == "Reproducir" and len(samples) > 3:
                break
            time.sleep(0.2)
        print("  4 s note:", [(p["times"], p["value"]) for p in samples], file=sys.stderr)
        for player in samples:
            self.assert_consistent(player)
            self.assertEqual(player["times"][1], "0:04")
        values = [p["value"] for p in samples if p["toggle"] == "Pausar"]
        self.assertGreater(max(values), 2, "the bar moved through the note")
        self.assertEqual(values, sorted(values), "the bar only moved forward")
        end = samples[-1]
        self.assertEqual((end["toggle"], end["times"], end["value"]), ("Reproducir", ["0:00", "0:04"], 0))

    def test_3_a_long_note_keeps_its_length_and_plays_on_through_two_speed_changes(self) -> None:
        self.click(1, ".ap-toggle")
        self.s.wait_for("return document.querySelectorAll('.ap-toggle')[1].getAttribute('aria-label') === 'Pausar'")
        time.sleep(1.5)
        self.click(1, ".ap-rate")
        time.sleep(1.5)
        self.click(1, ".ap-rate")
        samples = []
        for _ in range(10):
            samples.append(self.players()[1])
            time.sleep(0.2)
        print("  47 s note at 2×:", [(p["times"], p["value"]) for p in samples], file=sys.stderr)
        self.assertEqual({p["rate"] for p in samples}, {"2×"})
        for player in samples:
            self.assert_consistent(player)
            self.assertEqual(player["times"][1], "0:47")
        self.assertGreater(samples[-1]["value"], samples[0]["value"], "still playing")
        self.app.screenshot(f"voice-note-at-double-speed-{self.way}")
        self.click(1, ".ap-toggle")

    def test_4_the_slider_moves_a_note_that_has_not_played_yet(self) -> None:
        self.s.execute("const bar = document.querySelectorAll('.ap-seek')[1];"
                       "bar.value = '30'; bar.dispatchEvent(new Event('input', {bubbles: true}));")
        self.click(1, ".ap-toggle")
        self.s.wait_for("return Number(document.querySelectorAll('.ap-seek')[1].value) > 30.2", timeout=10)
        player = self.players()[1]
        self.assert_consistent(player)
        self.assertLess(player["value"], 40)
        self.click(1, ".ap-toggle")


class PickedArchiveTest(VoiceNotePlayback, unittest.TestCase):
    """Picked in the file dialog: the notes are blobs of the picked file."""

    way = "picked"

    @classmethod
    def import_archive(cls) -> None:
        cls.app.pick_files("input[type=file]", [ARGS.archive])


class DroppedArchiveTest(VoiceNotePlayback, unittest.TestCase):
    """Dropped on the window: the notes are read through the host's file bridge."""

    way = "dropped"

    @classmethod
    def import_archive(cls) -> None:
        cls.app.record_host_drags()
        cls.app.drop_files([ARGS.archive])


if __name__ == "__main__":
    ARGS, rest = parse_args(lambda parser: parser.add_argument("--drag-source", required=True))
    # The archive is written for this run, into --out.
    ARGS.archive = subprocess.run(
        ["node", os.path.join(ROOT, "scripts", "fixtures", "voiceNoteChat.mjs"), "--out", os.path.join(ARGS.out, "archive")],
        check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    run_tests(rest)
