"""Hostile archives in the real desktop host: each gives its outcome (the chat, or a Spanish message) within 5 s,
the web and network processes together grow by at most 512 MB at their peak, and the window keeps answering.

    hostile_host_test.py --app charlario-automation --out DIR

Needs an X screen and a session bus; run_host_test.sh starts both. The archives are made at test time
(scripts/fixtures/hostile.mjs); the figures of every archive go to DIR/hostile-figures.txt and standard output.
"""
from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from host_suite import ROOT, parse_args, run_tests
from charlario import CharlarioApp

ARGS: argparse.Namespace

OUTCOME_SECONDS = 5
MAX_GROWTH = 512e6
# /proc/PID/comm keeps 15 characters of the names.
PAGE_PROCESSES = ("WebKitWebProces", "WebKitNetworkPr")

TOO_LARGE = "es demasiado grande para abrirlo"

# archive, the chat's title or the message expected, and a check of the chat on screen (a script returning true)
CASES = [
    ("ceros-1gib.zip", "Hostil", "return document.querySelectorAll('.attachment-missing').length === 1"),
    ("miente-tamano.zip", "Hostil", "return document.querySelectorAll('.attachment-missing').length === 1"),
    ("seis-comparten.zip", "Hostil", "return document.querySelectorAll('.attachment-missing').length === 6"),
    ("veinte-mil.zip", "Hostil", "return document.querySelectorAll('.att-image img').length === 3"),
    ("chat-3-5-gib.zip", f"«chat-3-5-gib.zip» {TOO_LARGE}", None),
    ("chat-miente-chico.zip", f"«chat-miente-chico.zip» {TOO_LARGE}", None),
    ("chat-miente-grande.zip", f"«chat-miente-grande.zip» {TOO_LARGE}", None),
    ("cien-mil-contactos.zip", "Hostil",
     "return document.querySelectorAll('.contact-card:not(.contact-loading)').length === 200"
     " && document.querySelector('.contact-more')?.textContent === 'y 99.800 contactos más'"),
    ("email-hostil.zip", "Hostil",
     "return [...document.querySelectorAll('span.contact-line')].some(e => e.textContent.includes('?bcc='))"
     " && !document.querySelector('a[href^=\"mailto:\"]')"),
]

# The newest chat's title, or the message shown, whichever comes first.
OUTCOME = """
const rows = document.querySelectorAll('.chat-item');
if (rows.length > arguments[0]) return {chat: rows[rows.length - 1].querySelector('.chat-item-title').textContent};
const error = document.querySelector('.drop-error, .sidebar-error > span');
return error ? {error: error.textContent} : null;
"""
ROWS = "return document.querySelectorAll('.chat-item').length"


def descendants(root: int) -> list[int]:
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def page_processes(root: int) -> list[int]:
    pids = []
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() in PAGE_PROCESSES:
                    pids.append(pid)
        except OSError:
            pass
    return pids


def status_bytes(pid: int, field: str) -> int:
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def reset_peaks(pids: list[int]) -> None:
    for pid in pids:
        try:
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")  # the peak resident set starts again from the current one
        except OSError:
            pass


class HostileArchivesInHostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        os.makedirs(ARGS.out, exist_ok=True)
        cls.tmp = tempfile.mkdtemp(prefix="charlario-hostile-")
        subprocess.run(["node", os.path.join(ROOT, "scripts", "fixtures", "hostile.mjs"), cls.tmp],
                       check=True, stdout=subprocess.DEVNULL)
        cls.app = CharlarioApp(ARGS.app, out=ARGS.out).start()
        cls.app.wait_until_settled()
        cls.figures: list[str] = []

    @classmethod
    def tearDownClass(cls) -> None:
        cls.app.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)
        with open(os.path.join(ARGS.out, "hostile-figures.txt"), "w") as f:
            f.write("\n".join(cls.figures) + "\n")
        print("\n" + "\n".join(cls.figures))

    def test_each_archive_gives_its_outcome_within_bounds(self) -> None:
        session = self.app.session
        root = self.app.driver.process.pid
        for name, expected, check in CASES:
            with self.subTest(archive=name):
                pids = page_processes(root)
                self.assertEqual(len(pids), 2, f"web and network processes, found {pids}")
                before = sum(status_bytes(pid, "VmRSS") for pid in pids)
                reset_peaks(pids)
                rows = session.execute(ROWS)
                session.execute("document.querySelector('.drop-error, .sidebar-error')?.remove()")
                self.app.pick_files("input[type=file]", [os.path.join(self.tmp, name)])
                start = time.monotonic()
                outcome = session.wait_for(OUTCOME.replace("arguments[0]", str(rows)), timeout=30, interval=0.05)
                seconds = time.monotonic() - start
                time.sleep(1)
                self.app.screenshot(f"hostile-{name[:-4]}")
                if check:
                    try:
                        session.wait_for(check, timeout=10)
                    except TimeoutError:
                        shown = session.execute("return document.querySelector('.chat-scroll')?.innerText")
                        self.fail(f"the chat of {name} shows {shown!r}")
                # The window still answers: a script runs at once and the page draws.
                answered = time.monotonic()
                self.assertEqual(session.execute("return 1 + 1"), 2)
                answer_ms = (time.monotonic() - answered) * 1000
                pids_after = page_processes(root)
                peak = sum(status_bytes(pid, "VmHWM") for pid in pids_after)
                after = sum(status_bytes(pid, "VmRSS") for pid in pids_after)
                self.figures.append(
                    f"{name:24} {seconds:5.2f} s to the outcome, web+network {before / 1e6:6.0f} MB before, "
                    f"peak +{(peak - before) / 1e6:5.0f} MB, after +{(after - before) / 1e6:5.0f} MB, "
                    f"script answered in {answer_ms:.0f} ms: {outcome}")
                self.assertEqual(outcome, {"chat": expected} if check else {"error": f"⚠️ {expected}"})
                self.assertLessEqual(seconds, OUTCOME_SECONDS)
                self.assertLessEqual(peak - before, MAX_GROWTH)
                self.assertLessEqual(after - before, MAX_GROWTH)
                self.assertEqual(pids_after, pids, "the page's processes were replaced")


    def test_a_cancelled_archive_leaves_nothing_and_the_queue_goes_on(self) -> None:
        session = self.app.session
        rows = session.execute(ROWS)
        # Clicked as soon as the button is drawn: the import's own steps are too quick to catch by hand here.
        session.execute("""new MutationObserver((_, observer) => {
          const button = document.querySelector('button[aria-label="Cancelar importación"]');
          if (button) { window.__cancelled = button.closest('.drop-screen, .sidebar').innerText; button.click();
                        observer.disconnect(); }
        }).observe(document.body, {subtree: true, childList: true});""")
        # A copy under its own name: the other test opens email-hostil.zip itself, and an archive already open
        # is only selected again.
        queued = os.path.join(self.tmp, "email-en-cola.zip")
        shutil.copyfile(os.path.join(self.tmp, "email-hostil.zip"), queued)
        self.app.pick_files("input[type=file]", [os.path.join(self.tmp, "veinte-mil.zip"), queued])
        session.wait_for(f"return document.querySelectorAll('.chat-item').length > {rows}", timeout=10)
        session.wait_for("return !document.querySelector('.load-status, .sidebar-job')", timeout=10)
        self.assertIn("veinte-mil.zip", session.execute("return window.__cancelled"))
        self.assertEqual(session.execute(ROWS), rows + 1)
        self.assertIsNone(session.execute("return document.querySelector('.drop-error, .sidebar-error')"))
        self.assertTrue(session.execute("return [...document.querySelectorAll('span.contact-line')]"
                                        ".some(e => e.textContent.includes('?bcc='))"))


if __name__ == "__main__":
    ARGS, rest = parse_args()
    run_tests(rest)
