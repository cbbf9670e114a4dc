#!/usr/bin/env bash
# Runs the display tests of the real host on a fresh Xvfb screen with its own session bus (CI has neither).
#   run_display_tests.sh --app charlario-automation --drag-source charlario-drag-source \
#                        --fake-portal charlario-fake-portal --out DIR [unittest arguments, e.g. -k drag]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool import WebKitWebDriver python3; do
  command -v "$tool" >/dev/null || { echo "display tests need $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
exec "$here/../../../scripts/with-xvfb.sh" python3 "$here/host_display_test.py" "$@"
