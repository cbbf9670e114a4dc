"""The viewer probe (viewer-probe.js) in the desktop host, shared by the chat view and in-chat search drivers: the
archive of a large chat, a fresh app with the probe installed and that chat open, and each step of the probe."""
from __future__ import annotations

import contextlib
import json
import os
import subprocess
import sys
from typing import Iterator

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "harness"))
from charlario import CharlarioApp  # noqa: E402


def million_archive(messages: int) -> str:
    """The path of the archive of a chat of `messages` messages under build/bench, written when it is missing."""
    archive = os.path.join(ROOT, "build", "bench", f"million-{messages}.zip")
    if not os.path.exists(archive):
        subprocess.run(["node", "--input-type=module", "-e",
                        "import { writeMillionArchive } from './scripts/fixtures/large.mjs';"
                        f"writeMillionArchive({json.dumps(archive)}, {messages});"], cwd=ROOT, check=True)
    return archive


def step(session, call: str, timeout: float = 300):
    """The result of a probe call (a promise); a rejected call ends the run with its error."""
    script = ("const done = arguments[arguments.length - 1];"
              f"{call}.then(done, (e) => done({{error: String(e)}}));")
    result = session.execute_async(script, timeout=timeout)
    if isinstance(result, dict) and "error" in result:
        sys.exit(result["error"])
    return result


@contextlib.contextmanager
def opened_chat(app: str, archive: str, messages: int, quiet_ms: int = 0) -> Iterator[tuple[CharlarioApp, dict]]:
    """A fresh app with the probe installed and the archive picked, once the chat's last message is painted (and
    `quiet_ms` more, watched for long tasks): the app and the probe's figures of the opening."""
    with open(os.path.join(HERE, "viewer-probe.js"), encoding="utf-8") as f:
        probe = f.read()
    with CharlarioApp(app=os.path.abspath(app)) as charlario:
        charlario.wait_until_settled()
        charlario.session.execute(probe)
        charlario.pick_files("input[type=file]", [archive])
        opened = step(charlario.session, f"window.__viewerBench.open({messages}, {quiet_ms})", timeout=600)
        yield charlario, opened
