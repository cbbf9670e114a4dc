#!/usr/bin/env bash
# Hostile archives in the real host on a fresh Xvfb screen with its own session bus (CI has neither).
#   run_hostile_host.sh --app charlario-automation --out DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session node WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "the hostile archive test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" \
  dbus-run-session -- python3 "$here/hostile_host_test.py" "$@"
