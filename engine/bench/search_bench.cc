// Search over a whole chat: building every message's key, then frequent and rare queries, from 1k to 1M
// messages. Each query's answer is checked against a key-by-key substring test before it is timed.
//
// Run: build-*/bin/search_bench [--benchmark_filter=1000000]. Compare before/after a change by running
// it on both builds; the page's figures (engine in WebAssembly against JS includes) come from
// scripts/bench-search.mjs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "charlario/search_text.h"

namespace {

using charlario::SearchIndex;

/// Raw keys ("text LF sender LF attachment") of `count` synthetic messages, Spanish with accents.
struct RawChat {
  std::string raw;
  std::vector<std::uint32_t> offsets;
};

RawChat makeChat(std::size_t count) {
  static const char* const WORDS[] = {
      "hola",    "che",     "¿cómo", "andás?", "mañana",    "nos",  "vemos",   "en",   "la",    "esquina", "de",
      "siempre", "canción", "AÑO",   "qué",    "bueno",     "dale", "jajaja",  "😀",    "Pérez", "llegué",  "tarde",
      "perdón",  "después", "te",    "aviso",  "buenísimo", "el",   "partido", "está", "lindo", "día"};
  static const char* const SENDERS[] = {"Juan Pérez", "Ana María", "Beto", "Mamá", "Lucía Gómez"};
  std::mt19937 rng(42);
  RawChat chat;
  chat.offsets.push_back(0);
  for (std::size_t i = 0; i < count; ++i) {
    const int words = 2 + static_cast<int>(rng() % 10);
    for (int w = 0; w < words; ++w) {
      if (w) chat.raw += ' ';
      chat.raw += WORDS[rng() % std::size(WORDS)];
    }
    chat.raw += '\n';
    chat.raw += SENDERS[rng() % std::size(SENDERS)];
    chat.raw += '\n';
    if (i % 50 == 0) chat.raw += "IMG-20240101-WA" + std::to_string(i) + ".jpg";
    // A rare word in about one message in 10,000.
    if (i % 9973 == 0) chat.raw += " zapallito";
    chat.offsets.push_back(static_cast<std::uint32_t>(chat.raw.size()));
  }
  return chat;
}

const RawChat& chatOf(std::size_t count) {
  static std::vector<std::pair<std::size_t, RawChat>> cache;
  for (const auto& [n, chat] : cache) {
    if (n == count) return chat;
  }
  cache.emplace_back(count, makeChat(count));
  return cache.back().second;
}

void verify(const SearchIndex& index, std::string_view query, benchmark::State& state) {
  std::vector<std::uint32_t> got, want;
  index.find(query, got);
  for (std::uint32_t i = 0; i < index.size(); ++i) {
    if (index.keyOf(i).find(query) != std::string_view::npos) want.push_back(i);
  }
  if (got != want) state.SkipWithError("the index disagrees with a key-by-key search");
  state.counters["hits"] = static_cast<double>(got.size());
}

void BM_BuildKeys(benchmark::State& state) {
  const RawChat& chat = chatOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    SearchIndex index = SearchIndex::fromRawKeys(chat.raw, chat.offsets.data(), chat.offsets.size() - 1);
    benchmark::DoNotOptimize(index.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chat.raw.size()));
}

void query(benchmark::State& state, std::string_view q) {
  const RawChat& chat = chatOf(static_cast<std::size_t>(state.range(0)));
  const SearchIndex index = SearchIndex::fromRawKeys(chat.raw, chat.offsets.data(), chat.offsets.size() - 1);
  verify(index, q, state);
  std::vector<std::uint32_t> hits;
  for (auto _ : state) {
    hits.clear();
    index.find(q, hits);
    benchmark::DoNotOptimize(hits.data());
  }
}

void BM_FrequentQuery(benchmark::State& state) {
  query(state, "cancion");
}
void BM_RareQuery(benchmark::State& state) {
  query(state, "zapallito");
}
void BM_SenderQuery(benchmark::State& state) {
  query(state, "perez");
}

} // namespace

BENCHMARK(BM_BuildKeys)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrequentQuery)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RareQuery)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SenderQuery)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
