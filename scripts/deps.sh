#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine: only the packages that are missing,
# then the interface's npm packages from the committed lockfile. Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # native build
  build-essential cmake pkg-config ninja-build
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # zlib: the reference the inflater's tests, fuzzer and benchmark check against (the engine never links it)
  zlib1g-dev
  # host
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev brotli
  # WebAssembly, fuzzing, sanitizers
  emscripten clang libclang-rt-14-dev
  # lint (make lint): format and static checks of the C++
  clang-format clang-tidy
  # Unicode tables for the search normalisation
  unicode-data
  # headless runs, screenshots, browser tests, the host's display tests
  xvfb xauth webkit2gtk-driver imagemagick x11-apps xdotool dbus-x11 dbus-daemon chromium python3
  # media in the web view (GStreamer): Ogg and Opus (base), MP4 and MP3 (good), AAC and H.264 decoders (libav)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # fixture media
  ffmpeg
  # the interface's emoji ("💬", "⚠️") in the window and in screenshots
  fonts-noto-color-emoji
  # the full-width "＋" of the add button and the power symbol "⏻" (DejaVu and the emoji font lack them)
  fonts-wqy-microhei fonts-symbola
  # icons rendered from their drawing; desktop entry, metainfo and Debian package checks (make deb)
  librsvg2-bin desktop-file-utils appstream lintian
  # interface tooling
  nodejs npm
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A machine may bring its own node/npm outside Debian's packages; keep it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
# Likewise a python3 of its own (the host's display tests need only the standard library).
command -v python3 >/dev/null && missing=("${missing[@]/python3}")
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci wipes node_modules; skip it while the lockfile has not changed since the last install.
stamp=ui/node_modules/.charlario-lock
if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
  (cd ui && npm ci --no-audit --no-fund)
  cp ui/package-lock.json "$stamp"
fi
