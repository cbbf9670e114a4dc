#!/usr/bin/env bash
# Static checks, quickest first. `fast` needs no build: wording, the paths prose names, C++ format, the
# interface's format (Prettier), types and lint.
# `tidy` runs clang-tidy (.clang-tidy) on every engine and host source, test and tool of the native build's
# compile_commands.json.
#
#   scripts/lint.sh [fast|tidy|all]        (default all; BUILD=build, JOBS=nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
what=${1:-all}

step() { printf 'lint: %s\n' "$*"; }

fast() {
  step "wording of comments, prose, test and file names"
  python3 scripts/lint-wording.py

  step "paths named in comments and docs"
  python3 scripts/lint-paths.py

  step "clang-format"
  mapfile -t sources < <(git ls-files -co --exclude-standard -- 'engine/*.cc' 'engine/*.h' 'host/*.cc' 'host/*.h')
  clang-format --dry-run --Werror "${sources[@]}"

  step "prettier"
  (cd ui && npx prettier --ignore-path ../.prettierignore --check --log-level warn '**/*.{ts,tsx,css,json}' '../scripts/**/*.{ts,json}')

  step "tsc and eslint"
  (cd ui && npx tsc --noEmit && npx eslint --max-warnings 0 .)
}

tidy() {
  if [ ! -f "$BUILD/compile_commands.json" ]; then
    echo "lint: $BUILD/compile_commands.json is missing; run make build first" >&2
    exit 1
  fi
  # A configuration clang-tidy cannot read is reported on stderr and replaced by its defaults, which would pass
  # or fail for reasons of their own: read each one first.
  local cfg
  for cfg in engine/src/chat_parser.cc host/src/navigation.cc; do
    if clang-tidy -p "$BUILD" --dump-config "$cfg" 2>&1 >/dev/null | grep -q 'Error parsing'; then
      clang-tidy -p "$BUILD" --dump-config "$cfg" >/dev/null
      echo "lint: the .clang-tidy that applies to $cfg does not parse" >&2
      exit 1
    fi
  done
  step "clang-tidy on $(grep -c '"file": "'"$PWD"'/\(engine\|host\)/' "$BUILD/compile_commands.json") sources ($JOBS jobs)"
  local out
  out=$(mktemp)
  trap 'rm -f "$out"' RETURN
  # clang-tidy exits 0 on warnings; any diagnostic in the project's files fails the lint. run-clang-tidy
  # always asks for colour, so the escapes go before the search.
  run-clang-tidy -p "$BUILD" -j "$JOBS" -quiet "^$PWD/(engine|host)/" 2>/dev/null | sed -E 's/\x1b\[[0-9;]*m//g' >"$out" || true
  if grep -E ': (warning|error): ' "$out" >/dev/null; then
    grep -v -E '^(clang-tidy|/usr/bin/clang-tidy)' "$out"
    echo "lint: clang-tidy found the problems above" >&2
    exit 1
  fi
}

case "$what" in
  fast) fast ;;
  tidy) tidy ;;
  all) fast && tidy ;;
  *) echo "usage: scripts/lint.sh [fast|tidy|all]" >&2; exit 2 ;;
esac
echo "lint: $what passed"
