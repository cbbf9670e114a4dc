#!/usr/bin/env python3
"""Checks that the repository paths named in comments and docs exist, so a moved or renamed file does not leave
its old name behind in the prose that points at it.

    scripts/lint-paths.py [FILE...]     (default: every file git tracks or would track)

A path is a word that starts with one of the repository's top-level folders and names a file by its extension
("engine/wasm/result_block.h", "scripts/bench/chat-text.mjs"), in Markdown prose or after a comment marker.
It may lie in the repository's root, beside the file that names it, or in the folder a `cd` on its line enters.
Paths under build trees and generated folders, and patterns (with *, {, <, $), are not checked. Prints one line
per finding (file:line: path) and exits 1 when there is any.
"""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

CHECKED = re.compile(r'(\.(md|ts|tsx|mjs|js|cc|h|py|sh|cmake|css|yml|yaml)|(^|/)(Makefile|CMakeLists\.txt|\.clang-tidy))$')
SKIP = re.compile(r'(^|/)(node_modules|generated|dist)/|package-lock\.json$')
COMMENT = re.compile(r'(//|/\*|^\s*\*|^\s*#(?!include|pragma|if|endif|else|define|undef|elif)|<!--|^\s*""")(.*)')
CD = re.compile(r'\bcd\s+([\w./-]+)')
# Made at build or test time, never in the repository.
NOT_IN_REPO = re.compile(r'^(build|build-\w+|ui/dist|ui/engine/generated|ui/test-results)(/|$)')


def top_folders(files: list[str]) -> list[str]:
    return sorted({f.split('/', 1)[0] for f in files if '/' in f} | {'build'})


def path_pattern(folders: list[str]) -> re.Pattern:
    start = '|'.join(re.escape(f) for f in folders)
    # A word of path characters after the folder, ending in a file extension; no glob or placeholder inside.
    return re.compile(r'(?<![\w./-])((?:' + start + r')/[\w./@+-]*\.[A-Za-z0-9]+)(?![\w*{<$/-])')


def prose_lines(path: str, text: str):
    markdown = path.endswith('.md')
    in_docstring = False
    for number, line in enumerate(text.splitlines(), 1):
        if markdown:
            yield number, line
            continue
        # Python docstrings and shell here-documents of usage count as prose too.
        if line.count('"""') == 1:
            in_docstring = not in_docstring
            yield number, line
            continue
        if in_docstring:
            yield number, line
            continue
        found = COMMENT.search(line)
        if found:
            yield number, found.group(2)


def main() -> int:
    listed = subprocess.run(['git', 'ls-files', '-co', '--exclude-standard'], cwd=ROOT, capture_output=True,
                            text=True, check=True).stdout.split()
    files = sys.argv[1:] or listed
    pattern = path_pattern(top_folders(listed))
    problems = []
    for name in files:
        if SKIP.search(name) or not CHECKED.search(name):
            continue
        path = ROOT / name
        if not path.is_file():
            continue
        try:
            text = path.read_text(encoding='utf-8')
        except UnicodeDecodeError:
            continue
        for number, line in prose_lines(name, text):
            bases = [ROOT, path.parent] + [ROOT / folder for folder in CD.findall(line)]
            for match in pattern.finditer(line):
                quoted = match.group(1).rstrip('.')
                if NOT_IN_REPO.match(quoted) or any((base / quoted).exists() for base in bases):
                    continue
                problems.append(f'{name}:{number}: {quoted} does not exist')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
