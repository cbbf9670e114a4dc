"""Minimal W3C WebDriver client for the real Charlario host, through WebKitGTK's WebKitWebDriver.

Standard library only (CI has no pip packages). The app under test is the test build `charlario-automation`
(see README.md); the shipped `charlario` cannot be driven.

    with WebKitDriver(app="build/host-tests/bin/charlario-automation", env={...}) as driver:
        with driver.session() as s:
            s.execute("return document.title")
"""
from __future__ import annotations

import base64
import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request
from typing import Any

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(RuntimeError):
    def __init__(self, status: int, error: str, message: str):
        super().__init__(f"{status} {error}: {message}")
        self.status = status
        self.error = error


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _request(method: str, url: str, body: Any = None, timeout: float = 60) -> Any:
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            payload = json.loads(resp.read() or b"{}")
    except urllib.error.HTTPError as e:
        payload = json.loads(e.read() or b"{}")
        value = payload.get("value", {})
        raise WebDriverError(e.code, value.get("error", "?"), value.get("message", "")) from None
    return payload.get("value")


class Session:
    """One WebDriver session: one launch of the app, its main window as the browsing context."""

    def __init__(self, base: str, session_id: str):
        self.base = f"{base}/session/{session_id}"
        self.id = session_id

    def _call(self, method: str, path: str, body: Any = None, timeout: float = 60) -> Any:
        return _request(method, self.base + path, body, timeout)

    # -- scripts --------------------------------------------------------------------------------------------
    def execute(self, script: str, *args: Any) -> Any:
        """Runs `script` as a function body in the page; returns its JSON-able result."""
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script: str, *args: Any, timeout: float = 30) -> Any:
        """Runs `script` with a callback as its last argument (arguments[arguments.length - 1])."""
        self._call("POST", "/timeouts", {"script": int(timeout * 1000)})
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)}, timeout + 10)

    def wait_for(self, script: str, timeout: float = 10, interval: float = 0.1) -> Any:
        """Evaluates `script` until it returns something truthy; returns that value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.execute(script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out waiting for: {script}")
            time.sleep(interval)

    # -- navigation and window ------------------------------------------------------------------------------
    def url(self) -> str:
        return self._call("GET", "/url")

    def navigate(self, url: str) -> None:
        self._call("POST", "/url", {"url": url})

    def title(self) -> str:
        return self._call("GET", "/title")

    def window_rect(self) -> dict:
        return self._call("GET", "/window/rect")

    def set_window_rect(self, width: int, height: int) -> dict:
        return self._call("POST", "/window/rect", {"width": width, "height": height})

    def screenshot(self, path: str) -> None:
        data = base64.b64decode(self._call("GET", "/screenshot"))
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    # -- elements -------------------------------------------------------------------------------------------
    def find(self, css: str) -> str:
        return self._call("POST", "/element", {"using": "css selector", "value": css})[ELEMENT_KEY]

    def click(self, element: str) -> None:
        self._call("POST", f"/element/{element}/click", {})

    def send_keys(self, element: str, text: str) -> None:
        """Types `text`; for an <input type=file> it sets the file path(s), one per line."""
        self._call("POST", f"/element/{element}/value", {"text": text})

    def delete(self) -> None:
        try:
            self._call("DELETE", "", timeout=20)
        except (WebDriverError, OSError):
            pass

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.delete()


class WebKitDriver:
    """A running WebKitWebDriver that launches `app` for each session, with `env` added to its environment."""

    def __init__(self, app: str, env: dict | None = None, log_path: str | None = None):
        self.app = os.path.abspath(app)
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        full_env = dict(os.environ)
        full_env.update(env or {})
        self._log = open(log_path, "ab") if log_path else None
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=full_env,
                                        stdout=self._log or subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 15
        while True:
            try:
                if _request("GET", f"{self.base}/status", timeout=2).get("ready") is not None:
                    break
            except (OSError, WebDriverError):
                pass
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("WebKitWebDriver did not start")
            time.sleep(0.1)

    def session(self, timeout: float = 60) -> Session:
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.app, "args": ["--automation"]}}}}
        value = _request("POST", f"{self.base}/session", caps, timeout)
        return Session(self.base, value["sessionId"])

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self._log:
            self._log.close()
            self._log = None

    def __enter__(self) -> "WebKitDriver":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()
