"""The chat timeline in the real desktop host: real keys after a click on a bubble, jump to a date on the demo chat,
and screenshots in light and dark.

Needs an X screen and a session bus; run_host_test.sh starts both. Screenshots go to --out. WebKitGTK scrolls
smoothly by default, which is what the exact landing of every key is checked against.
"""
from __future__ import annotations

import argparse
import datetime
import os
import re
import time
import unittest

from host_suite import DEMO, parse_args, run_tests
from charlario import CharlarioApp
from xdisplay import key

ARGS: argparse.Namespace

MONTHS = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
          "noviembre", "diciembre"]

SCROLL = "const s = document.querySelector('.chat-scroll');"
AT_END = SCROLL + " return !!s && Math.abs(s.scrollHeight - s.clientHeight - s.scrollTop) < 1"
AT_TOP = SCROLL + " return !!s && s.scrollTop === 0 && !!document.querySelector('.vrow[data-row=\"0\"] .day-row')"
# The day labels of the rendered dividers, with each divider's top relative to the viewport's.
DAYS = SCROLL + """
const top = s.getBoundingClientRect().top;
return [...document.querySelectorAll('.vrow .day-chip')].map(c => [c.textContent, c.closest('.vrow').getBoundingClientRect().top - top]);
"""


def as_typed(label: str) -> str:
    """A day label ("sábado, 14 de septiembre de 2024") as the digits a person types (14092024)."""
    match = re.search(r"(\d{1,2}) de (\w+) de (\d{4})$", label)
    assert match, label
    return f"{int(match[1]):02d}{MONTHS.index(match[2]) + 1:02d}{match[3]}"


class TimelineInHostTest(unittest.TestCase):
    app: CharlarioApp

    @classmethod
    def setUpClass(cls) -> None:
        os.makedirs(ARGS.out, exist_ok=True)
        cls.app = CharlarioApp(ARGS.app, out=ARGS.out).start()
        cls.app.pick_files("input[type=file]", [DEMO])
        cls.app.session.wait_for(AT_END, timeout=30)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.app.close()

    def js(self, script: str, *args):
        return self.app.session.execute(script, *args)

    def wait(self, script: str, timeout: float = 10):
        return self.app.session.wait_for(script, timeout=timeout)

    def keys(self, *names: str) -> None:
        key(self.app.window, *names)

    def test_1_keys_keep_scrolling_after_a_click_on_a_bubble_and_land_exactly(self) -> None:
        session = self.app.session
        session.click(session.find(".msg-row:not(.own) .bubble"))
        self.assertEqual(self.js("return document.activeElement.getAttribute('aria-label')"), "Mensajes")
        self.keys("Home")
        self.wait(AT_TOP)
        height = self.js(SCROLL + " return s.clientHeight")
        maximum = self.js(SCROLL + " return s.scrollHeight - s.clientHeight")
        self.keys("Next")  # PageDown
        self.wait(SCROLL + f" return Math.abs(s.scrollTop - {min(height, maximum)}) < 1")
        self.keys("Down")
        self.wait(SCROLL + f" return Math.abs(s.scrollTop - {min(height + 40, maximum)}) < 1")
        self.keys("Up", "Prior")  # PageUp
        self.wait(AT_TOP)
        self.keys("End")
        self.wait(AT_END)
        # The bottom of the last row is the bottom of the view: the rows measured on the way moved nothing.
        self.wait(SCROLL + " const rows = document.querySelectorAll('.vrow');"
                  " const last = [...rows].sort((a, b) => b.dataset.row - a.dataset.row)[0];"
                  " return Math.abs(last.getBoundingClientRect().bottom - s.getBoundingClientRect().bottom) < 1")
        self.keys("Home", "End", "Home")
        self.wait(AT_TOP)
        self.app.screenshot("timeline-keys-top")

    def test_2_jumps_to_a_date_on_the_demo_chat(self) -> None:
        # The demo chat runs over consecutive days: the day after its first is its second.
        self.keys("Home")
        self.wait(AT_TOP)
        first = self.js("return document.querySelector('.vrow[data-row=\"0\"] .day-chip').textContent")
        day = datetime.datetime.strptime(as_typed(first), "%d%m%Y") + datetime.timedelta(days=1)
        second = f"{day.day} de {MONTHS[day.month - 1]} de {day.year}"
        self.keys("End")
        self.wait(AT_END)
        self.js("document.querySelector('button[aria-label=\"Ir a una fecha\"]').click()")
        self.wait("return document.activeElement?.getAttribute('aria-label') === 'Ir a la fecha'")
        self.keys(*day.strftime("%d%m%Y"), "Return")
        # The day's divider at the top, or as high as the end of the chat lets it go.
        self.wait(DAYS.replace("return [", "const days = [") + f"""
            const max = s.scrollHeight - s.clientHeight;
            return days.some(([label, top]) => label.endsWith({second!r}) && (Math.abs(top) < 1 || (top > 0 && Math.abs(s.scrollTop - max) < 1)));
        """)
        self.wait("return !!document.querySelector('.bubble.active[aria-current=\"true\"], .system-row')")
        field = self.js("return document.querySelector('input[aria-label=\"Ir a la fecha\"]').value")
        self.assertRegex(field, r"^\d\d/\d\d/\d{4}$")
        self.app.screenshot("timeline-jump-light")
        self.keys("Escape")
        self.wait("return document.activeElement?.getAttribute('aria-label') === 'Ir a una fecha'"
                  " && !document.querySelector('input[aria-label=\"Ir a la fecha\"]')")

    def test_3_floating_day_and_calendar_in_dark(self) -> None:
        with CharlarioApp(ARGS.app, out=ARGS.out, env={"GTK_THEME": "Adwaita:dark"}) as dark:
            dark.pick_files("input[type=file]", [DEMO])
            dark.session.wait_for(AT_END, timeout=30)
            self.assertTrue(dark.session.execute("return matchMedia('(prefers-color-scheme: dark)').matches"))
            dark.session.execute("document.querySelector('button[aria-label=\"Ir a una fecha\"]').click()")
            dark.session.wait_for("return !!document.querySelector('input[aria-label=\"Ir a la fecha\"]')")
            dark.session.execute("document.querySelector('button[aria-label=\"Elegir en el calendario\"]').click()")
            dark.session.wait_for("return !!document.querySelector('.calendar .calendar-day:enabled')")
            time.sleep(0.3)
            dark.screenshot("timeline-calendar-dark")
            key(dark.window, "Escape", "Escape")
            dark.session.click(dark.session.find(".bubble"))
            key(dark.window, "Prior", "Prior")
            dark.session.wait_for("return !!document.querySelector('.floating-day .day-chip')", timeout=5)
            dark.screenshot("timeline-floating-day-dark")
            dark.session.wait_for("return !document.querySelector('.floating-day')", timeout=5)


if __name__ == "__main__":
    ARGS, rest = parse_args()
    run_tests(rest)
