#!/usr/bin/env bash
# Runs every benchmark; each prints its figures and its ratio against the named baseline.
set -euo pipefail
cd "$(dirname "$0")/.."

# Archive import in headless Chromium (generates ~1 GB of archives under build/bench on first use).
(cd ui && npx vite-node e2e/harness/importBench.ts)
