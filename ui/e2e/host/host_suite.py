"""Shared setup of the desktop-window tests: the host harness on the import path, the demo archive, and the command
line (--app, --out and a test's own options) read before unittest takes the rest.

Import it before the harness modules (charlario, webdriver, xdisplay): importing it makes them importable.
"""
from __future__ import annotations

import argparse
import os
import sys
import unittest
from typing import Callable, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "harness"))

DEMO = os.path.join(ROOT, "samples", "demo-export.zip")


def parse_args(configure: Optional[Callable[[argparse.ArgumentParser], None]] = None, *,
               app: bool = True) -> tuple[argparse.Namespace, list[str]]:
    """--app (unless `app` is false) and --out, plus whatever `configure` adds; --out is made absolute and created.
    Returns the options and the arguments left for unittest."""
    parser = argparse.ArgumentParser()
    if app:
        parser.add_argument("--app", required=True)
    parser.add_argument("--out", required=True)
    if configure:
        configure(parser)
    args, rest = parser.parse_known_args()
    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    return args, rest


def run_tests(rest: list[str], *, exit: bool = True) -> unittest.TestProgram:
    """The test module's cases, verbose, with the arguments parse_args left."""
    return unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest], exit=exit)
