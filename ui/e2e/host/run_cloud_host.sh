#!/usr/bin/env bash
# The cloud library in the real host on a fresh Xvfb screen with its own session bus: the shipped page, and a cloud
# build of the page against the fake service (embedded in an automation host under BUILD/cloud-host).
#   run_cloud_host.sh --build BUILD --out DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session WebKitWebDriver node; do
  command -v "$tool" >/dev/null || { echo "the host cloud test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" \
  dbus-run-session -- python3 "$here/cloud_host_test.py" "$@"
