#!/usr/bin/env bash
# Runs one desktop-window test of this folder on a fresh Xvfb screen with its own session bus (CI has neither).
#   run_host_test.sh TEST.py --app charlario-automation [--drag-source charlario-drag-source] --out DIR [unittest arguments]
#   run_host_test.sh cloud_host_test.py --build BUILD --out DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
[ $# -ge 1 ] && [ -f "$here/${1:-}" ] || { echo "usage: $0 TEST.py ARG… (a *_host_test.py of $here)" >&2; exit 2; }
test=$1
shift
for tool in python3 node xdotool import WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "the desktop-window tests need $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
exec "$root/scripts/with-xvfb.sh" python3 "$here/$test" "$@"
