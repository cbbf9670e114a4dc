#!/usr/bin/env bash
# Runs a command on a fresh Xvfb screen (1400×1000×24) with its own session bus, then stops both.
#   scripts/with-xvfb.sh COMMAND [ARG…]      (DISPLAY and DBUS_SESSION_BUS_ADDRESS are set for COMMAND)
set -euo pipefail
for tool in Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "with-xvfb: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

# The first display number with neither a lock file nor a socket.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$n" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$n"
unset WAYLAND_DISPLAY
# Quiet accessibility bus warnings; they are harmless on a bare X server.
export NO_AT_BRIDGE=1
set +e
dbus-run-session -- "$@"
status=$?
set -e
exit "$status"
