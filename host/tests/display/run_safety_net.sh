#!/usr/bin/env bash
# The host's safety net in the real window, on a fresh Xvfb screen with its own session bus.
#   run_safety_net.sh --app charlario-automation --drag-source charlario-drag-source --out DIR [unittest arguments]
# Makes the media files with ffmpeg into DIR/media first (a video is served as a slice of a dropped file).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
for tool in WebKitWebDriver python3 node ffmpeg convert xdotool; do
  command -v "$tool" >/dev/null || { echo "the safety net test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
out=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[i]}" = "--out" ] && out=${args[i + 1]}; done
[ -n "$out" ] || { echo "usage: $0 --app APP --drag-source SOURCE --out DIR" >&2; exit 2; }
node "$root/scripts/fixtures/media.mjs" --out "$out/media" >/dev/null
exec "$root/scripts/with-xvfb.sh" python3 "$here/host_safety_net_test.py" --media "$out/media" "$@"
