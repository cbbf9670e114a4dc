"""The cloud library in the real desktop host: the shipped build offers no sign-in and sends nothing; a cloud build
of the page, embedded in its own automation host, signs in, uploads and ends its session against the fake service.

The test prepares everything: the fake service (a node process), the cloud page built for its address, and the
automation host that embeds that page; run_host_test.sh starts Xvfb and a session bus.
"""
from __future__ import annotations

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from host_suite import DEMO, ROOT, parse_args, run_tests
from webdriver import WebKitDriver

ARGS: argparse.Namespace

DEMO_TITLE = "Asado del Sábado"
ORIGIN = "charlario://app"
SESSION_KEY = "charlario.session"

# Every address the page asks for from now on, by whichever interface.
RECORD_REQUESTS = """
const seen = window.__requests = [];
const wrap = (owner, name, urlOf) => {
  const original = owner[name];
  owner[name] = function (...args) { seen.push(String(urlOf(args))); return original.apply(this, args); };
};
wrap(window, 'fetch', ([input]) => input instanceof Request ? input.url : new URL(input, location.href).href);
wrap(XMLHttpRequest.prototype, 'open', ([, url]) => new URL(url, location.href).href);
wrap(navigator, 'sendBeacon', ([url]) => new URL(url, location.href).href);
"""
LOADED = ("return [...(window.__requests || []), ...performance.getEntriesByType('resource').map(e => e.name),"
          " ...[...document.querySelectorAll('[src], link[href]')].map(e => e.src || e.href)]")
# The embedded table holds the page and vite's hashed assets, nothing else: any other address of the page's own
# origin ("/api/…" above all) is a request the shipped build must not make.
OWN_FILE = re.compile(re.escape(ORIGIN) + r"/(index\.html)?$|" + re.escape(ORIGIN) + r"/assets/[\w.-]+$")
SCRIPTS = "return [...document.scripts].map(s => s.src)"
BADGES = ("return [...document.querySelectorAll('.chat-item:not(.cloud)')]"
          ".map(r => r.querySelector('.sync-badge')?.textContent ?? '')")


class Fake:
    """The fake service process: one JSON command per line on stdin, one JSON answer per line on stdout."""

    def __init__(self, process: subprocess.Popen, addresses: dict):
        self.process = process
        self.url = addresses["url"]

    def command(self, **command) -> dict:
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def requests(self) -> list[dict]:
        return self.command(requests=True)["requests"]


def host_env(tmp: str) -> dict:
    return {
        "XDG_DATA_HOME": os.path.join(tmp, "data"),
        "XDG_CACHE_HOME": os.path.join(tmp, "cache"),
        "XDG_CONFIG_HOME": os.path.join(tmp, "config"),
        "NO_AT_BRIDGE": "1",
        "GDK_BACKEND": "x11",
    }


class HostCase(unittest.TestCase):
    app: str

    @classmethod
    def setUpClass(cls) -> None:
        os.makedirs(ARGS.out, exist_ok=True)
        cls.tmp = tempfile.mkdtemp(prefix="charlario-cloud-host-")
        env = {**host_env(cls.tmp), **cls.extra_env(cls.tmp)}
        cls.driver = WebKitDriver(cls.app_path(), env, os.path.join(ARGS.out, f"{cls.__name__}.log"))
        cls.session = cls.driver.session()
        cls.session.wait_for("return !!document.querySelector('#root > *')", timeout=20)
        cls.session.execute(RECORD_REQUESTS)

    @classmethod
    def app_path(cls) -> str:
        raise NotImplementedError

    @classmethod
    def extra_env(cls, tmp: str) -> dict:
        return {}

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.delete()
        cls.driver.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def wait(self, script: str, timeout: float = 20):
        return self.session.wait_for(script, timeout=timeout)

    def js(self, script: str, *args):
        return self.session.execute(script, *args)

    def pick(self, path: str) -> None:
        self.session.send_keys(self.session.find("input[type=file]"), path)

    def shot(self, name: str) -> None:
        self.session.screenshot(os.path.join(ARGS.out, f"{name}.png"))


class ShippedBuildTest(HostCase):
    @classmethod
    def app_path(cls) -> str:
        return ARGS.shipped_app

    def test_offers_no_sign_in_asks_only_for_its_own_files_and_stores_no_session(self) -> None:
        self.wait("return !!document.querySelector('.drop-screen')")
        self.assertFalse(self.js("return !!document.querySelector('.login-card, .account-bar')"))
        scripts = self.js(SCRIPTS)
        # The page's inline loader has no address; every other script is one of the embedded files.
        self.assertEqual(scripts.count(""), 1, scripts)
        self.assertTrue(len(scripts) > 1 and all(OWN_FILE.match(src) for src in scripts if src), scripts)
        self.pick(DEMO)
        self.wait("return document.querySelectorAll('.chat-item').length === 1")
        self.assertFalse(self.js("return !!document.querySelector('.sidebar-login, .account-bar, .sync-badge')"))
        unexpected = [u for u in self.js(LOADED) if not u.startswith(("blob:", "data:")) and not OWN_FILE.match(u)]
        self.assertEqual(unexpected, [])
        self.assertEqual(self.js(SCRIPTS), scripts)
        self.assertIsNone(self.js("return localStorage.getItem(arguments[0])", SESSION_KEY))
        self.shot("shipped-no-sign-in")


class CloudBuildTest(HostCase):
    @classmethod
    def app_path(cls) -> str:
        return ARGS.cloud_app

    @classmethod
    def extra_env(cls, tmp: str) -> dict:
        # The save dialog answers with this path; the saves are logged instead of reported in dialogs.
        cls.saved = os.path.join(tmp, "guardado.zip")
        choice = os.path.join(tmp, "save-choice")
        with open(choice, "w") as f:
            f.write(cls.saved + "\n")
        cls.save_log = os.path.join(tmp, "save-log")
        return {"CHARLARIO_TEST_SAVE_CHOICE": choice, "CHARLARIO_TEST_SAVE_LOG": cls.save_log}

    def test_1_signs_in_uploads_and_ends_the_session_on_401(self) -> None:
        fake = FAKE
        self.wait("return !!document.querySelector('.login-card .fake-signin')")
        self.shot("cloud-login")
        self.session.click(self.session.find(".fake-signin"))
        self.wait("return !!document.querySelector('.account-bar.floating')")

        self.pick(DEMO)
        self.wait("return document.querySelector('.chat-item .sync-badge')?.textContent === '☁️'")
        self.shot("cloud-uploaded")
        uploads = [r for r in fake.requests() if r["path"] == "upload"]
        self.assertEqual([(r["query"]["action"], r["query"]["fileName"], r["origin"]) for r in uploads],
                         [("single", "demo-export.zip", ORIGIN)])

        fake.command(revoke=True)
        copy = os.path.join(self.tmp, "otra copia.zip")
        shutil.copyfile(DEMO, copy)
        self.pick(copy)
        self.wait("return !!document.querySelector('.sidebar-login')")
        self.assertEqual(self.js(BADGES), ["☁️", "⚠️"])
        self.assertFalse(self.js("return !!document.querySelector('.account-bar')"))
        self.assertIsNone(self.js("return localStorage.getItem(arguments[0])", SESSION_KEY))
        self.shot("cloud-after-401")

    def test_2_an_administrator_saves_a_stored_archive_through_the_save_dialog(self) -> None:
        fake = FAKE
        fake.command(unrevoke=True)
        # The provider script was loaded for the first account; the page picks the administrator's credential.
        self.js("window.fakeSignInCredential = 'cred-admin'")
        self.session.click(self.session.find(".sidebar-login"))
        self.wait("return !!document.querySelector('.login-card .fake-signin')")
        self.session.click(self.session.find(".fake-signin"))
        self.wait("return !!document.querySelector('[aria-label=\"Panel de administración\"]')")
        self.session.click(self.session.find('[aria-label="Panel de administración"]'))
        self.wait("return document.querySelectorAll('.admin-actions').length === 1")
        self.shot("cloud-admin-panel")
        self.session.click(self.session.find(".admin-actions button:nth-child(2)"))
        self.wait("return !document.querySelector('.admin-actions button:disabled')")
        def log() -> list[str]:
            if not os.path.exists(self.save_log):
                return []
            with open(self.save_log) as f:
                return f.read().splitlines()

        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not any(line.startswith("saved") for line in log()):
            time.sleep(0.2)
        self.assertEqual(log(), ["ask\tdemo-export.zip", f"saved\t{self.saved}"])
        with open(self.saved, "rb") as saved, open(DEMO, "rb") as demo:
            self.assertEqual(saved.read(), demo.read())


FAKE: Fake


def start_fake() -> Fake:
    process = subprocess.Popen(["npx", "vite-node", "cloud/testing/serveFakeCloud.ts"], cwd=os.path.join(ROOT, "ui"),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    return Fake(process, json.loads(process.stdout.readline()))


def build_cloud_host(fake_url: str, build: str, ui: str) -> str:
    """The cloud page for this fake, embedded in an automation host of its own build tree; returns the app."""
    tree = os.path.join(build, "cloud-host")
    dist = os.path.join(tree, "ui-dist")
    env = {**os.environ, "VITE_SIGNIN_CLIENT_ID": "charlario-host-test", "VITE_CLOUD_API_BASE": fake_url,
           "VITE_SIGNIN_SCRIPT": fake_url + "/provider.js"}
    subprocess.run(["npx", "vite", "build", "--outDir", dist, "--emptyOutDir", "--logLevel", "warn"],
                   cwd=ui, env=env, check=True)
    # The page's policy lets it reach this fake (a new port each run) as a cloud build reaches its service.
    subprocess.run(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=Release", f"-DCHARLARIO_UI_DIST={dist}",
                    "-DCHARLARIO_BENCH=OFF", f"-DCHARLARIO_CLOUD_ORIGINS={fake_url}"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", tree, "--target", "charlario-automation", "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(tree, "host-tests", "bin", "charlario-automation")


def add_cloud_options(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--build", required=True, help="the main build tree (its automation host is the shipped page)")
    parser.add_argument("--ui", default=os.path.join(ROOT, "ui"), help="the interface sources to build the cloud page from")


def main() -> None:
    global ARGS, FAKE
    ARGS, rest = parse_args(add_cloud_options, app=False)
    build = os.path.abspath(ARGS.build)
    ARGS.shipped_app = os.path.join(build, "host-tests", "bin", "charlario-automation")
    FAKE = start_fake()
    try:
        ARGS.cloud_app = build_cloud_host(FAKE.url, build, os.path.abspath(ARGS.ui))
        program = run_tests(rest, exit=False)
    finally:
        FAKE.process.stdin.close()
        FAKE.process.wait(timeout=10)
        FAKE.process.stdout.close()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
