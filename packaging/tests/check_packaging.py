#!/usr/bin/env python3
"""Checks of the desktop package: desktop entry and metainfo validate, the rendered icons are what the host and
the bundle expect, and the fonts the package depends on have a glyph for every character the interface shows.

Usage: check_packaging.py --source REPO --icons BUILD/icons --fonts PACKAGE...
"""
import argparse
import re
import struct
import subprocess
import sys
import unicodedata
from pathlib import Path

APP_ID = "com.solandria.charlario"
failures: list[str] = []


def check(ok: bool, message: str) -> None:
    if not ok:
        failures.append(message)


def run(cmd: list[str]) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, capture_output=True, text=True)


# ---- desktop entry and metainfo ---------------------------------------------------------------------------------
def check_desktop_and_metainfo(packaging: Path) -> None:
    desktop = packaging / f"{APP_ID}.desktop"
    result = run(["desktop-file-validate", str(desktop)])
    # It exits 0 on mere hints; any line it prints is something to fix.
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout}{result.stderr}")
    keys = dict(line.split("=", 1) for line in desktop.read_text().splitlines() if "=" in line)
    # The application claims no menu category and no file types.
    check("Categories" not in keys and "MimeType" not in keys, "the desktop entry must set no Categories/MimeType")
    check(keys.get("Icon") == APP_ID and keys.get("Exec") == "charlario", "desktop entry: Icon/Exec")
    check(keys.get("Comment") == "Visor local de chats exportados de WhatsApp", "desktop entry: Comment")

    metainfo = packaging / f"{APP_ID}.metainfo.xml"
    result = run(["appstreamcli", "validate", "--no-net", "--pedantic", str(metainfo)])
    check(result.returncode == 0, f"appstreamcli validate: {result.stdout}{result.stderr}")
    text = metainfo.read_text()
    check(f"<id>{APP_ID}</id>" in text and f"{APP_ID}.desktop" in text, "metainfo: id and launchable")
    check('<release version="0.1.0"' in text, "metainfo: release 0.1.0")


# ---- icons ----------------------------------------------------------------------------------------------------
def png_size(data: bytes) -> tuple[int, int]:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return (0, 0)
    return struct.unpack(">II", data[16:24])


def check_icons(icons: Path) -> None:
    for name, side in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
        path = icons / name
        check(path.is_file() and png_size(path.read_bytes()) == (side, side), f"{name}: a {side} × {side} PNG")
    for side in (16, 24, 32, 48, 64, 128, 256, 512):
        path = icons / "hicolor" / f"{side}x{side}.png"
        check(path.is_file() and png_size(path.read_bytes()) == (side, side), f"hicolor {side}: wrong or missing")

    ico = (icons / "icon.ico").read_bytes()
    reserved, kind, count = struct.unpack("<HHH", ico[:6])
    check(reserved == 0 and kind == 1 and count >= 3, "icon.ico: header")
    for i in range(count):
        w, h, _, _, _, _, size, offset = struct.unpack("<BBBBHHII", ico[6 + 16 * i:22 + 16 * i])
        side = png_size(ico[offset:offset + size])[0]
        check(offset + size <= len(ico) and side == (w or 256) and side == (h or 256), f"icon.ico: entry {i}")

    icns = (icons / "icon.icns").read_bytes()
    check(icns[:4] == b"icns" and struct.unpack(">I", icns[4:8])[0] == len(icns), "icon.icns: header")
    pos, kinds = 8, []
    while pos + 8 <= len(icns):
        kind, length = icns[pos:pos + 4], struct.unpack(">I", icns[pos + 4:pos + 8])[0]
        check(length > 8 and png_size(icns[pos + 8:pos + length])[0] > 0, f"icon.icns: element {kind!r}")
        kinds.append(kind)
        pos += max(length, 8)
    check(pos == len(icns) and b"ic07" in kinds, "icon.icns: elements")

    # The executable embeds the 32 × 32 picture as RGBA: transparent corner, opaque balloon.
    values = re.findall(r"0x([0-9a-f]{2})", (icons / "window_icon.inc").read_text())
    check(len(values) == 4096, f"window_icon.inc holds {len(values)} bytes, not 4096")
    if len(values) == 4096:
        check(values[3] == "00" and values[(12 * 32 + 4) * 4 + 3] == "ff", "window icon: corner/balloon alpha")


# ---- glyph coverage ---------------------------------------------------------------------------------------------
UI_SKIP_DIRS = {"node_modules", "dist", "e2e", "generated", "test", "tests", "testing", "__pycache__"}
UI_SUFFIXES = {".ts", ".tsx", ".css", ".html"}


def ui_sources(ui: Path):
    for path in sorted(ui.rglob("*")):
        rel = path.relative_to(ui)
        if any(part in UI_SKIP_DIRS for part in rel.parts[:-1]) or path.suffix not in UI_SUFFIXES:
            continue
        if re.search(r"\.(test|spec)\.tsx?$|\.config\.ts$", path.name) or not path.is_file():
            continue
        yield path


def shown_characters(text: str) -> set[str]:
    """Non-ASCII characters of a source outside its comments, including those written as escapes."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    text = re.sub(r"(^|\s)//\s.*$", "", text, flags=re.M)  # URLs ("https://") have no space before the slashes
    chars = {c for c in text if ord(c) > 0x7E}
    for escape in re.findall(r"\\u\{([0-9a-fA-F]{1,6})\}|\\u([0-9a-fA-F]{4})", text):
        chars.add(chr(int(escape[0] or escape[1], 16)))
    return chars


def invisible(c: str) -> bool:
    # Variation selectors, joiners and other format characters pick or shape a glyph; they have none themselves.
    return unicodedata.category(c) in ("Cf", "Mn", "Zl", "Zp") or 0xFE00 <= ord(c) <= 0xFE0F


def package_charset(package: str) -> set[int]:
    listing = run(["dpkg", "-L", package])
    check(listing.returncode == 0, f"font package {package} is not installed (make deps)")
    covered: set[int] = set()
    for line in listing.stdout.splitlines():
        if not re.search(r"\.(ttf|otf|ttc)$", line, re.I) or not Path(line).is_file():
            continue
        charset = run(["fc-query", "-f", "%{charset}\n", line]).stdout
        for start, _, end in re.findall(r"([0-9a-f]+)(-([0-9a-f]+))?", charset):
            covered.update(range(int(start, 16), int(end or start, 16) + 1))
    check(bool(covered), f"font package {package} holds no font with a character map")
    return covered


def check_glyphs(ui: Path, font_packages: list[str]) -> None:
    shown: dict[str, str] = {}
    for path in ui_sources(ui):
        for c in shown_characters(path.read_text(encoding="utf-8")):
            shown.setdefault(c, str(path.relative_to(ui)))
    # The scan must see the glyphs known to be there, or it proves nothing.
    for known in ("＋", "💬", "✕"):
        check(known in shown, f"glyph scan did not find {known!r} in ui/")
    covered: set[int] = set()
    for package in font_packages:
        covered |= package_charset(package)
    missing = sorted(c for c in shown if not invisible(c) and ord(c) not in covered)
    for c in missing:
        failures.append(f"no packaged font has U+{ord(c):04X} {c!r} ({unicodedata.name(c, '?')}), used in {shown[c]}")
    print(f"glyphs: {len(shown)} non-ASCII characters in the interface, fonts: {' '.join(font_packages)}")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--icons", type=Path, required=True)
    parser.add_argument("--fonts", nargs="+", required=True)
    args = parser.parse_args()
    check_desktop_and_metainfo(args.source / "packaging")
    check_icons(args.icons)
    check_glyphs(args.source / "ui", args.fonts)
    for failure in failures:
        print(f"FAIL: {failure}")
    print("packaging checks: " + ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
