// A chat's figures (messages by sender, month, weekday and hour; days and the busiest one) over parsed chats
// of 1k to 1M messages. Before timing, each result is checked against a count that asks the platform's calendar
// for every message (`localtime_r`), which is also timed as the baseline ("PerMessageCalendar"); the run ends
// with the ratio of the two on 1M messages. The page's figure (the WebAssembly build in the desktop window) comes
// from scripts/bench/glance-host.py.
//
// Run: node scripts/bench/chat-text.mjs (writes the chats to build/bench), then
// build/bin/chat_stats_bench [--benchmark_filter=1m]. Compare before/after a change by running both builds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "charlario/chat_parser.h"
#include "charlario/chat_stats.h"

namespace {

using namespace charlario;

const char* const SIZES[] = {"1k", "10k", "100k", "1m"};

/// Messages per sender and per weekday and hour, with the calendar asked for every message.
struct Reference {
  std::vector<std::uint32_t> perSender;
  std::vector<std::uint32_t> weekHours = std::vector<std::uint32_t>(WEEK_DAYS * DAY_HOURS);
};

Reference reference(const ParsedChat& chat) {
  Reference r;
  r.perSender.assign(chat.senders.size(), 0);
  for (const Message& m : chat.messages) {
    if (m.senderIndex < chat.senders.size()) ++r.perSender[m.senderIndex];
    const std::time_t t = static_cast<std::time_t>(m.timestamp);
    std::tm tm{};
    localtime_r(&t, &tm);
    ++r.weekHours[static_cast<std::size_t>((tm.tm_wday + 6) % 7) * DAY_HOURS + static_cast<std::size_t>(tm.tm_hour)];
  }
  return r;
}

const ParsedChat& chatOf(const std::string& size) {
  static std::vector<std::pair<std::string, ParsedChat>> chats;
  for (auto& [name, chat] : chats) {
    if (name == size) return chat;
  }
  chats.emplace_back(size, parseChatText(bench::readBenchText("chat-" + size + ".txt")));
  return chats.back().second;
}

double nsPerRun[2];

void registerAll() {
  for (const char* size : SIZES) {
    const std::string name = size;
    benchmark::RegisterBenchmark(("ChatStats/" + name).c_str(), [name](benchmark::State& state) {
      const ParsedChat& chat = chatOf(name);
      const ChatStats stats = chatStats(chat.messages, chat.senders.size());
      const Reference expected = reference(chat);
      if (stats.perSender != expected.perSender ||
          !std::equal(stats.weekHours.begin(), stats.weekHours.end(), expected.weekHours.begin())) {
        state.SkipWithError("figures differ from the per-message calendar");
        return;
      }
      for (auto _ : state) benchmark::DoNotOptimize(chatStats(chat.messages, chat.senders.size()));
      state.counters["messages"] = static_cast<double>(chat.messages.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PerMessageCalendar/" + name).c_str(), [name](benchmark::State& state) {
      const ParsedChat& chat = chatOf(name);
      for (auto _ : state) benchmark::DoNotOptimize(reference(chat));
    })->Unit(benchmark::kMillisecond);
  }
}

/// Keeps the per-iteration times of the two 1M runs for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      if (name == "ChatStats/1m") nsPerRun[0] = run.GetAdjustedRealTime();
      if (name == "PerMessageCalendar/1m") nsPerRun[1] = run.GetAdjustedRealTime();
    }
  }
};

} // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (nsPerRun[0] > 0 && nsPerRun[1] > 0) {
    std::printf("1M messages: %.1f ms, the per-message calendar %.1f ms (%.1f× faster)\n", nsPerRun[0], nsPerRun[1],
                nsPerRun[1] / nsPerRun[0]);
  }
  return 0;
}
