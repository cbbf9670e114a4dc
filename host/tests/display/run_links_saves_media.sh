#!/usr/bin/env bash
# Links, downloads and media in the real host, on a fresh Xvfb screen with its own session bus.
#   run_links_saves_media.sh --app charlario-automation --out DIR [unittest arguments, e.g. -k media]
# Makes one file of each media kind with ffmpeg into DIR/media first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
for tool in WebKitWebDriver python3 node ffmpeg convert; do
  command -v "$tool" >/dev/null || { echo "the links, saves and media test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
out=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[i]}" = "--out" ] && out=${args[i + 1]}; done
[ -n "$out" ] || { echo "usage: $0 --app APP --out DIR" >&2; exit 2; }
node "$root/scripts/fixtures/media.mjs" --out "$out/media" >/dev/null
exec "$root/scripts/with-xvfb.sh" python3 "$here/host_links_saves_media_test.py" --media "$out/media" "$@"
