#!/usr/bin/env bash
# Runs every benchmark; each prints its figures and its ratio against the named baseline.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Chat text parser: native throughput (warm allocator, then cold as one import), native peak memory, and
# the WebAssembly engine with delivery against the reference reading with regular expressions.
node scripts/bench/chat-text.mjs
build/bin/chat_parser_bench --benchmark_out=build/bench/chat_parser.json --benchmark_out_format=json
build/bin/chat_parser_bench --cold --benchmark_filter='Chat/1m'
scripts/bench/peak-memory.py build/bench/chat-1m.txt -- build/bin/chat-dump --count build/bench/chat-1m.txt
native=$(node -e 'const r = require("./build/bench/chat_parser.json").benchmarks.find((b) => b.name.startsWith("Chat/1m"));
  process.stdout.write(String(r.bytes_per_second / 1e6))')
(cd ui && npx vite-node bench/parseChatText.bench.ts "$native")

# The chat entry's inflater: native against zlib, and the WebAssembly build against the platform's DecompressionStream.
build/bin/inflate_bench
(cd ui && npx vite-node bench/inflateRaw.bench.ts)

# Archive import in headless Chromium (generates ~1 GB of archives under build/bench on first use).
(cd ui && npx vite-node bench/importBench.ts)

# Search over a whole chat: the native index (1k to 1M messages), then the page's engine against JS includes.
"${BUILD:-build}/bin/search_bench"
(cd ui && npx vite-node ../scripts/bench/search.ts)

# A chat's figures (the statistics panel), native against a per-message calendar; the desktop window's figures for
# both glance panels come from scripts/bench/glance-host.py under scripts/with-xvfb.sh.
"${BUILD:-build}/bin/chat_stats_bench"

# The chat view on 1,000,000 messages in Chromium: first paint, jumps, scrolling, search and filters
# (the desktop host runs the same page probe: scripts/bench/chat-view-host.py under scripts/with-xvfb.sh).
(cd ui && npx vite-node bench/chatView.bench.ts)

# Search across ten open chats totalling 1,000,000 messages, in Chromium (the host: scripts/bench/global-search-host.py).
(cd ui && npx vite-node ../scripts/bench/global-search.ts)
