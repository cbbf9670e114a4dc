#!/usr/bin/env bash
# Checks the Debian package that CPack built: control fields, contents, lintian; prints its sizes.
set -euo pipefail
BUILD=${BUILD:-build}
deb=$(ls -t "$BUILD"/charlario_*.deb | head -n1)
fail() { echo "check_deb: $*" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = charlario ] || fail "Package is $(field Package)"
[ "$(field Version)" = 0.1.0 ] || fail "Version is $(field Version)"
depends=$(field Depends)
# Computed library dependencies (dpkg-shlibdeps) and the declared media plugins and fonts.
for need in libgtk-3-0 libwebkit2gtk-4.1-0 libbrotli gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
            gstreamer1.0-libav fonts-dejavu-core fonts-noto-color-emoji fonts-wqy-microhei fonts-symbola; do
  grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/charlario ./usr/share/applications/com.solandria.charlario.desktop \
            ./usr/share/metainfo/com.solandria.charlario.metainfo.xml \
            ./usr/share/icons/hicolor/32x32/apps/com.solandria.charlario.png \
            ./usr/share/icons/hicolor/128x128/apps/com.solandria.charlario.png \
            ./usr/share/icons/hicolor/256x256/apps/com.solandria.charlario.png \
            ./usr/share/icons/hicolor/scalable/apps/com.solandria.charlario.svg \
            ./usr/share/doc/charlario/copyright ./usr/share/doc/charlario/changelog.gz \
            ./usr/share/man/man1/charlario.1.gz; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done

echo "package: $deb"
echo "  file size: $(stat -c %s "$deb") bytes; Installed-Size: $(field Installed-Size) KiB"
echo "  Depends: $depends"
# Errors and warnings fail (hints and pedantic notes are shown, see README).
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reported problems"
echo "check_deb: passed"
