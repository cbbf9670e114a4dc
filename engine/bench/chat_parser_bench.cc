// Parser throughput on generated chats from 1k to 1M messages (from a text the parse copies, and from a
// block it takes over), and linear time on pathological texts.
//
//   node scripts/bench/chat-text.mjs            # writes the texts into build/bench (make bench does it)
//   build/bin/chat_parser_bench [--benchmark_filter=Chat]
//
// Compare before/after with `--benchmark_out=FILE --benchmark_out_format=json` and Google Benchmark's
// compare.py, or read the MB/s column. Each text is parsed once and checked (message count against the
// header lines of the text) before it is timed.
//
// By default the allocator keeps freed memory, so repeated parses measure the parser rather than the
// kernel's cost of handing out fresh pages (high on virtual machines). `--cold` returns memory to the
// system after each parse, as a single import in the app does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "charlario/chat_parser.h"

namespace {

void runParse(benchmark::State& state, const std::string& name, std::size_t expectedMessages) {
  const std::string text = charlario::bench::readBenchText(name);
  // Checked once, then let go, so that the timed parses reuse its memory rather than fresh pages.
  const std::size_t messages = charlario::parseChatText(text).messages.size();
  if (expectedMessages != 0 && messages != expectedMessages) {
    state.SkipWithError("wrong message count");
    return;
  }
  for (auto _ : state) {
    charlario::ParsedChat chat = charlario::parseChatText(text);
    benchmark::DoNotOptimize(chat.messages.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages));
  state.counters["messages"] = static_cast<double>(messages);
}

/// The parse of a block handed over, as the engine's page does it: each run gets a fresh copy of the text
/// (outside the timing), which the parse writes over and keeps as the chat's arena.
void runParseInPlace(benchmark::State& state, const std::string& name) {
  const std::string text = charlario::bench::readBenchText(name);
  std::size_t messages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* block = static_cast<char*>(std::malloc(text.size()));
    std::memcpy(block, text.data(), text.size());
    state.ResumeTiming();
    charlario::ParsedChat chat = charlario::parseChatTextInPlace(block, text.size());
    messages = chat.messages.size();
    benchmark::DoNotOptimize(chat.messages.data());
    state.PauseTiming();
    chat = {}; // freed outside the timing, as the copy was made
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages));
  state.counters["messages"] = static_cast<double>(messages);
}

void registerAll() {
  for (const auto& [name, count] : {std::pair{"1k", 1'000}, {"10k", 10'000}, {"100k", 100'000}, {"1m", 1'000'000}}) {
    benchmark::RegisterBenchmark(
        (std::string("Chat/") + name).c_str(),
        [name = std::string(name), count = count](benchmark::State& s) { runParse(s, "chat-" + name + ".txt", count); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  benchmark::RegisterBenchmark("ChatInPlace/1m", [](benchmark::State& s) { runParseInPlace(s, "chat-1m.txt"); })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  // Linear time: the 10 MB text should take about four times as long as the 2.5 MB one.
  for (const char* kind :
       {"one-line", "colon-lines", "header-prefixes", "open-tags", "dotted-suffix", "removed-notices"}) {
    for (const char* size : {"2.5mb", "10mb"}) {
      benchmark::RegisterBenchmark(
          (std::string("Pathological/") + kind + "/" + size).c_str(),
          [file = std::string("patho-") + kind + "-" + size + ".txt"](benchmark::State& s) { runParse(s, file, 0); })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  return charlario::bench::runBenchmarks(argc, argv, registerAll);
}
