#!/usr/bin/env bash
# The product where it runs: drives the automation build of the host under Xvfb and prints, each against its
# baseline measured in the same run,
#   1. the import of a 1,000,000-message archive through the host's file picker to the chat row with its figures,
#      against the reference reading of the same chat text with regular expressions in node (target <= 0.10×),
#      and the same import in headless Chromium (target <= 1 s);
#   2. the app's first paint against a minimal WebKitGTK window on inline HTML with the app's settings: drawn
#      without compositing, its page in WebKit's sandbox (target <= 1.10×); the same window without the sandbox,
#      and composited (WebKitGTK's defaults), are shown beside it;
#   3. the web process's memory growth during that import (peak resident minus before) against the chat text's
#      size (target < 2.5×).
#   scripts/bench/bench-host.sh          (after make build; PAINT_RUNS=15 IMPORT_RUNS=3 CHROMIUM_RUNS=3 by default)
#   scripts/bench/bench-host.sh --paint-only     (2. alone, without the archive and the imports)
# Compare before/after a change by running it on both builds: the archive is regenerated identically. One launch's
# first paint varies by ±15% on these machines, so 2. takes 15 launches of each window by default: with 5, the
# ratio of the medians moved by ±6% from one run to the next.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
app=$build/host-tests/bin/charlario-automation
probe=$build/host-tests/bin/charlario-paint-probe
minimal=$build/bench-host/minimal-window
for f in "$app" "$probe"; do
  [ -x "$f" ] || { echo "bench-host: $f is missing: run make build first" >&2; exit 1; }
done
if [ ! -x "$minimal" ] || [ scripts/bench/minimal_window.c -nt "$minimal" ]; then
  mkdir -p "$(dirname "$minimal")"
  cc -O2 scripts/bench/minimal_window.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) -o "$minimal"
fi

# Each driver ends with one JSON line; anything a helper process prints before it (session bus services do) is dropped.
node_bench() { (cd ui && npx vite-node ../scripts/bench/node_bench.ts -- "$@") | tail -n 1; }

if [ "${1:-}" = --paint-only ]; then
  echo "the app on Xvfb (first paint only)…" >&2
  host=$(scripts/with-xvfb.sh python3 scripts/bench/host_bench.py --app "$app" --probe "$probe" --minimal "$minimal" \
    --paint-runs "${PAINT_RUNS:-15}" --paint-only | tail -n 1)
  text_bytes=0 baseline=null chromium=null
else
  archive_json=$(node_bench archive)
  archive=$(node -e 'process.stdout.write(JSON.parse(process.argv[1]).archive)' "$archive_json")
  text_bytes=$(node -e 'process.stdout.write(String(JSON.parse(process.argv[1]).textBytes))' "$archive_json")

  echo "baseline: the reference reading of the chat text in node…" >&2
  baseline=$(node_bench baseline)
  echo "the app on Xvfb (first paint, then imports through the picker)…" >&2
  host=$(scripts/with-xvfb.sh python3 scripts/bench/host_bench.py --app "$app" --probe "$probe" --minimal "$minimal" \
    --archive "$archive" --paint-runs "${PAINT_RUNS:-15}" --import-runs "${IMPORT_RUNS:-3}" | tail -n 1)
  echo "the same import in headless Chromium…" >&2
  chromium=$(node_bench chromium --runs "${CHROMIUM_RUNS:-3}")
fi

node - "$text_bytes" "$baseline" "$host" "$chromium" <<'REPORT'
const [textBytes, baseline, host, chromium] = [Number(process.argv[2]), ...process.argv.slice(3).map((s) => JSON.parse(s))];
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const all = (v) => v.map((x) => x.toFixed(0)).join(', ');
const ok = (pass) => (pass ? 'met' : 'NOT met');
// The target compares windows with the same settings: the app draws without compositing and runs its page in
// WebKit's sandbox (where bubblewrap starts), so its floor is the minimal window set up the same way. The window
// without the sandbox and the composited one (WebKitGTK's defaults) are shown for reference.
const paintRatio = host.paint_app_ms / host.paint_like_ms;
// Launches alternate, so each app launch has its floor's launch beside it: the median of those ratios is the
// same comparison with the machine's drift over the run taken out.
const pairedRatio = median(host.paint_app_all.map((ms, i) => ms / host.paint_like_all[i]));
const unsandboxedRatio = host.paint_app_ms / host.paint_unsandboxed_ms;
const compositedRatio = host.paint_app_ms / host.paint_floor_ms;
const settings = host.paint_like_sandboxed ? 'no compositing, page sandboxed' : 'no compositing; no sandbox here, as the app';
const paint = `2. first paint: app median ${host.paint_app_ms.toFixed(0)} ms (${all(host.paint_app_all)}); minimal WebKitGTK window with the app's settings (${settings}) ${host.paint_like_ms.toFixed(0)} ms (${all(host.paint_like_all)})
   ratio app / minimal window with the app's settings: ${paintRatio.toFixed(2)} (target <= 1.10, ${ok(paintRatio <= 1.1)}); median of the ratios launch by launch ${pairedRatio.toFixed(2)}
   for reference, the minimal window without the sandbox: ${host.paint_unsandboxed_ms.toFixed(0)} ms (${all(host.paint_unsandboxed_all)}); ratio ${unsandboxedRatio.toFixed(2)}
   for reference, the minimal window composited (WebKitGTK's default): ${host.paint_floor_ms.toFixed(0)} ms (${all(host.paint_floor_all)}); ratio ${compositedRatio.toFixed(2)}`;
const when = new Date().toISOString().slice(0, 16);
if (!baseline) {
  console.log(`Charlario in the host (${when}Z), first paint only\n${paint}`);
} else {
  const hostMs = median(host.imports.map((r) => r.ms));
  const growth = median(host.imports.map((r) => (r.peak_kb - r.rss_before_kb) * 1024));
  const importRatio = hostMs / baseline.oracleMs;
  const chromiumMs = median(chromium.ms);
  const memoryRatio = growth / textBytes;
  console.log(`Charlario in the host (${when}Z), chat text ${mb(textBytes)}, ${baseline.messages.toLocaleString('en')} messages
1. import through the picker to the chat row (${host.imports[0].row})
   host: median ${hostMs.toFixed(0)} ms of ${all(host.imports.map((r) => r.ms))}; reference reading in node ${baseline.oracleMs.toFixed(0)} ms
   ratio host / reference: ${importRatio.toFixed(3)} (target <= 0.10, ${ok(importRatio <= 0.1)})
   Chromium: median ${chromiumMs.toFixed(0)} ms of ${all(chromium.ms)} (target <= 1000 ms, ${ok(chromiumMs <= 1000)})
${paint}
3. web process during the import: ${host.imports.map((r) => `${(r.rss_before_kb / 1024).toFixed(0)} → peak ${(r.peak_kb / 1024).toFixed(0)} MiB`).join('; ')}
   growth ${mb(growth)} = ${memoryRatio.toFixed(2)}× the chat text (target < 2.5, ${ok(memoryRatio < 2.5)})`);
}
REPORT
