#!/usr/bin/env bash
# Voice notes in the real host on a fresh Xvfb screen with its own session bus; writes their archive first.
#   run_voice_note_host.sh --app charlario-automation --drag-source charlario-drag-source --out DIR [unittest arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
for tool in WebKitWebDriver python3 node ffmpeg convert; do
  command -v "$tool" >/dev/null || { echo "the voice note host test needs $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
out=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[i]}" = "--out" ] && out=${args[i + 1]}; done
[ -n "$out" ] || { echo "usage: $0 --app APP --drag-source SOURCE --out DIR" >&2; exit 2; }
archive=$(node "$root/scripts/fixtures/voiceNoteChat.mjs" --out "$out/archive")
exec "$root/scripts/with-xvfb.sh" python3 "$here/voice_note_host_test.py" --archive "$archive" "$@"
