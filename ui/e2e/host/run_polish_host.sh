#!/usr/bin/env bash
# Everyday details in the real host (C locale, lightbox, dark sender names) on a fresh Xvfb screen with its own bus.
#   run_polish_host.sh --app charlario-automation [--drag-source charlario-drag-source] --out DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session xdotool import WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "the host polish test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" \
  dbus-run-session -- python3 "$here/polish_host_test.py" "$@"
