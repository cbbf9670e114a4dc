#!/usr/bin/env python3
"""Checks that comments, prose, test names and file names speak as the code's own: no mention of a design
document behind the code, by its usual short name or by its numbered or capitalised parts.

    scripts/lint-wording.py [FILE...]     (default: every file git tracks or would track)

Prints one line per finding (file:line: what) and exits 1 when there is any. Code is not checked, only the
text after a comment marker, Markdown prose, and the names of tests, so a variable named after the grammar
of an HTTP range header stays fine.
"""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Files that are data, not prose.
SKIP = re.compile(r'(^|/)(package-lock\.json|node_modules/|generated/)|\.(zip|png|jpe?g|svg|wasm|ogg|opus|mp4|pdf|vcf|txt)$')

# The document's short and long names as whole words; "special", "specific", "inspect" and the Spanish
# "especificación" never match, and neither does the HTTP grammar's hyphenated range term.
SPEC_WORD = re.compile(r'(?<![-\w])spec(s|ification|ifications)?(?![-\w])', re.IGNORECASE)
# A capitalised part with its number, whole or dotted.
NUMBERED_PART = re.compile(r'\bParts?\s+\d+(\.\d+)?\b')
# A capitalised part as a proper noun inside a sentence; at the start of a sentence it is ordinary English.
PART_NOUN = re.compile(r'(?<=[a-z,;] )Parts?\b')

COMMENT = re.compile(r'(//|/\*|^\s*\*|^\s*#(?!include|pragma|if|endif|else|define|undef|elif)|<!--|^\s*""")(.*)')
GTEST_NAME = re.compile(r'\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)')
VITEST_NAME = re.compile(r'\b(?:it|test|describe)(?:\.\w+(?:\([^)]*\))?)*\(\s*([\'"`])(.*?)\1')
DETERMINERS = {'the', 'this', 'that', 'its', 'each', 'every', 'host', 'engine'}


def camel_words(name: str) -> list[str]:
    return re.findall(r'[A-Z]+(?![a-z])|[A-Z]?[a-z]+|\d+', name)


def prose_findings(text: str) -> list[str]:
    found = []
    for pattern, what in ((SPEC_WORD, 'names a design document'), (NUMBERED_PART, 'names a numbered part'),
                          (PART_NOUN, 'names a part of a document')):
        match = pattern.search(text)
        if match:
            found.append(f'{what}: "{match.group(0)}"')
    return found


def name_findings(name: str) -> list[str]:
    words = camel_words(name) if ' ' not in name else name.split()
    lower = [w.lower() for w in words]
    found = []
    for i, word in enumerate(lower):
        if word in ('spec', 'specs', 'specification'):
            found.append(f'test name names a design document: "{name}"')
        elif word in ('part', 'parts') and (
            (i > 0 and lower[i - 1] in DETERMINERS) or (i + 1 < len(lower) and lower[i + 1][:1].isdigit())
        ):
            found.append(f'test name names a part of a document: "{name}"')
    return found


def check_file(rel: str) -> list[str]:
    findings = [f'{rel}: file name {f}' for f in prose_findings(rel.replace('_', ' ').replace('-', ' '))]
    try:
        text = (ROOT / rel).read_text(encoding='utf-8')
    except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
        return findings
    markdown = rel.endswith('.md')
    for number, line in enumerate(text.splitlines(), 1):
        where = f'{rel}:{number}'
        if markdown:
            findings += [f'{where}: {f}' for f in prose_findings(line)]
        else:
            comment = COMMENT.search(line)
            if comment:
                findings += [f'{where}: {f}' for f in prose_findings(comment.group(2))]
        for match in GTEST_NAME.finditer(line):
            findings += [f'{where}: {f}' for f in name_findings(match.group(1)) + name_findings(match.group(2))]
        for match in VITEST_NAME.finditer(line):
            title = match.group(2)
            findings += [f'{where}: {f}' for f in prose_findings(title) + name_findings(title)]
    return findings


def main(argv: list[str]) -> int:
    if argv:
        files = [str(Path(f).resolve().relative_to(ROOT)) for f in argv]
    else:
        listed = subprocess.run(['git', 'ls-files', '-z', '--cached', '--others', '--exclude-standard'],
                                cwd=ROOT, capture_output=True, check=True).stdout.decode().split('\0')
        files = [f for f in listed if f and (ROOT / f).is_file()]
    findings = [f for rel in files if not SKIP.search(rel) for f in check_file(rel)]
    for finding in findings:
        print(finding)
    if findings:
        print(f'lint-wording: {len(findings)} finding(s); say it as the code\'s own, without the document behind it',
              file=sys.stderr)
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
