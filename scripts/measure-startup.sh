#!/usr/bin/env bash
# Start-up measurements of the host: binary size, and start to first paint as the median of RUNS launches
# (default 7), each a new process with empty data and cache folders, measured on the pixels of the window by
# charlario-paint-probe (host/tests/harness/paint_probe.cc): a cold series, where the kernel's page cache is
# dropped before each launch when this user may (root), and a warm series. Without a display it runs on Xvfb.
#   scripts/measure-startup.sh            (after make build; results also in build/startup.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
app=$build/bin/charlario
probe=$build/host-tests/bin/charlario-paint-probe
runs=${RUNS:-7}
for f in "$app" "$probe"; do
  [ -x "$f" ] || { echo "measure: $f is missing: run make build first" >&2; exit 1; }
done

if [ -z "${DISPLAY:-}" ] && [ "${1:-}" != "--on-xvfb" ]; then
  exec scripts/with-xvfb.sh "$0" --on-xvfb
fi

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

size=$(stat -c %s "$app")
stripped=$(mktemp)
strip -o "$stripped" "$app"
stripped_size=$(stat -c %s "$stripped")
rm -f "$stripped"

can_drop=0
if [ -w /proc/sys/vm/drop_caches ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then can_drop=1; fi

# One series of launches; "cold" drops the page cache before each launch when permitted.
series() {
  local kind=$1
  paints=()
  maps=()
  for i in $(seq "$runs"); do
    local data out
    data=$(mktemp -d)
    if [ "$kind" = cold ] && [ "$can_drop" = 1 ]; then sync; echo 3 >/proc/sys/vm/drop_caches; fi
    out=$(XDG_DATA_HOME=$data/data XDG_CACHE_HOME=$data/cache "$probe" --timeout 60 -- "$app")
    rm -rf "$data"
    paints+=("$(awk '/^first-paint-ms/ { print $2 }' <<<"$out")")
    maps+=("$(awk '/^mapped-ms/ { print $2 }' <<<"$out")")
    echo "$kind run $i: window shown after ${maps[-1]} ms, first paint of the page after ${paints[-1]} ms" >&2
  done
  echo "median window $(printf '%s\n' "${maps[@]}" | median) ms, median first paint $(printf '%s\n' "${paints[@]}" | median) ms (all: ${paints[*]})"
}

cold=$(series cold)
cold_note="page cache dropped before each launch"
[ "$can_drop" = 1 ] || cold_note="the page cache could not be dropped here, so file caches were warm"
warm=$(series warm)

report=$(cat <<REPORT
Charlario host start-up ($(date -u +%Y-%m-%dT%H:%MZ), $(uname -m), display ${DISPLAY})
binary size:      $size bytes ($(awk -v s="$size" 'BEGIN { printf "%.2f MiB", s / 1048576 }')); stripped $stripped_size bytes ($(awk -v s="$stripped_size" 'BEGIN { printf "%.2f MiB", s / 1048576 }'))
launches:         $runs per series, each a new process with empty data and cache folders
cold start:       $cold; $cold_note
warm start:       $warm
REPORT
)
echo "$report"
echo "$report" >"$build/startup.txt"
