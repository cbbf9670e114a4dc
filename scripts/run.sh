#!/usr/bin/env bash
# `make run`: opens the built app. Without a display it runs the app on Xvfb instead, saves a screenshot of
# its window to build/screenshot.png, says so and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
app=$build/bin/charlario
[ -x "$app" ] || { echo "run: $app is missing: run make build first" >&2; exit 1; }

if [ "${1:-}" != "--on-xvfb" ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app"
  fi
  echo "run: no display; starting Charlario on Xvfb to take a screenshot"
  exec scripts/with-xvfb.sh "$0" --on-xvfb
fi

# On Xvfb: start the app, wait for its window and for the page to be drawn, take the screenshot, end the app.
shot=$build/screenshot.png
data=$(mktemp -d)
XDG_DATA_HOME=$data/data XDG_CACHE_HOME=$data/cache "$app" &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT

window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Charlario$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "run: Charlario ended before showing its window" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "run: no Charlario window after 30 s" >&2; exit 1; }

# The page area below the menu bar is one flat colour until the page has been drawn.
painted=0
for _ in $(seq 100); do
  import -window "$window" "$shot"
  spread=$(convert "$shot" -crop +0+60 +repage -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
  if awk -v s="$spread" 'BEGIN { exit !(s > 0.001) }'; then painted=1; break; fi
  sleep 0.2
done
sleep 1  # let late pieces (logos, fonts) settle
import -window "$window" "$shot"
if [ "$painted" = 1 ]; then
  echo "run: Charlario ran on Xvfb (no display here); screenshot of its window saved to $shot"
else
  echo "run: Charlario ran on Xvfb but its page stayed blank; screenshot saved to $shot" >&2
  exit 1
fi
