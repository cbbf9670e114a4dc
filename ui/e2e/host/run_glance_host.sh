#!/usr/bin/env bash
# The chat's files and statistics panels in the real host on a fresh Xvfb screen with its own session bus.
#   run_glance_host.sh --app charlario-automation --out DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session xdotool import WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "the host glance test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" \
  dbus-run-session -- python3 "$here/glance_host_test.py" "$@"
