// Search over a whole chat: building the index, then frequent and rare queries, from 1k to 1M messages.
// Two forms of the index side by side: "Lean", built from the parsed chat (texts read in the chat's arena,
// normalised copies only where the normal form differs), and "Keyed", every message's key normalised
// into a copy, as raw keys give it (the form the chat's index had before). Each query's answer is checked,
// lean against keyed and keyed against a key-by-key substring test, before it is timed; `index_MB` is the
// memory the index holds. Then the same on raw keys of a synthetic chat (what the page indexes itself).
// Then the text operations promised linear (links, highlighting, snippets, normal form, contact cards) on
// crafted texts of 2.5 MB and 10 MB; at the end the run prints each 10 MB / 2.5 MB time ratio, which
// stays near 4 for linear work (16 would be quadratic).
// "ChatIndex/postings" is the chat's index as the page and chat-dump build it (`ChatSearchIndex`, a piece a
// step, gram postings included): its build (whole, and its longest step), its memory against the chat text,
// and each query of the search across chats answered as the view asks (the count and the first 20 hits),
// checked against the keyed form; `scan_ms` is the same query on the lean index alone (before postings).
//
// Run: node scripts/bench/chat-text.mjs (writes the chats to build/bench), then
// build-*/bin/search_bench [--benchmark_filter=1m|1000000|Linear]. Compare before/after a change by
// running it on both builds; the page's figures (engine in WebAssembly against JS includes) come from
// scripts/bench/search.ts.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"
#include "charlario/search_text.h"
#include "charlario/vcard.h"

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

// ---- A parsed chat, both forms of its index ----

/// A chat of build/bench (or $CHARLARIO_BENCH_DIR), parsed, with both forms of its index.
struct LoadedChat {
  charlario::ParsedChat chat; // the lean index reads its arena: it stays in place
  SearchIndex lean;
  SearchIndex keyed;
  charlario::ChatSearchIndex postings;
  double leanMs = 0, keyedMs = 0, postingsMs = 0, longestStepMs = 0;
  std::size_t textBytes = 0;
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Raw keys ("text LF sender LF attachment") of every message of `chat`, end to end, with their offsets.
RawChat rawKeysOf(const charlario::ParsedChat& chat) {
  RawChat raw;
  raw.offsets.push_back(0);
  for (const charlario::Message& m : chat.messages) {
    raw.raw.append(chat.textOf(m)).append(1, '\n').append(chat.senderOf(m)).append(1, '\n');
    if (m.hasAttachment) raw.raw.append(chat.attachmentOf(m));
    raw.offsets.push_back(static_cast<std::uint32_t>(raw.raw.size()));
  }
  return raw;
}

/// Null when the chat text has not been generated.
const LoadedChat* loadedChat(const std::string& size) {
  static std::map<std::string, std::unique_ptr<LoadedChat>> cache;
  auto found = cache.find(size);
  if (found != cache.end()) return found->second.get();
  const char* dir = std::getenv("CHARLARIO_BENCH_DIR");
  std::ifstream in(std::string(dir != nullptr ? dir : "build/bench") + "/chat-" + size + ".txt", std::ios::binary);
  if (!in) return cache.emplace(size, nullptr).first->second.get();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto loaded = std::make_unique<LoadedChat>();
  loaded->chat = charlario::parseChatText(text);
  auto start = std::chrono::steady_clock::now();
  loaded->lean = SearchIndex::build(loaded->chat);
  loaded->leanMs = msSince(start);
  const RawChat raw = rawKeysOf(loaded->chat);
  start = std::chrono::steady_clock::now();
  loaded->keyed = SearchIndex::fromRawKeys(raw.raw, raw.offsets.data(), raw.offsets.size() - 1);
  loaded->keyedMs = msSince(start);
  loaded->textBytes = text.size();
  loaded->postings = charlario::ChatSearchIndex(loaded->chat);
  for (bool more = true; more;) {
    const auto step = std::chrono::steady_clock::now();
    more = loaded->postings.buildStep();
    loaded->longestStepMs = std::max(loaded->longestStepMs, msSince(step));
  }
  loaded->postingsMs = msSince(start) - loaded->keyedMs;
  return cache.emplace(size, std::move(loaded)).first->second.get();
}

/// The chat of `size`, or null after marking the benchmark skipped when its text has not been generated.
const LoadedChat* loadedOrSkip(const std::string& size, benchmark::State& state) {
  const LoadedChat* loaded = loadedChat(size);
  if (loaded == nullptr) state.SkipWithError("no chat text: run node scripts/bench/chat-text.mjs");
  return loaded;
}

constexpr const char* CHAT_SIZES[] = {"1k", "10k", "100k", "1m"};

/// Queries of the kinds the search meets: a common letter, a name with an accent (in the senders), a
/// word with an accent, a long text that occurs once, and words that occur nowhere.
constexpr std::pair<const char*, std::string_view> CHAT_QUERIES[] = {
    {"letter", "a"},
    {"accented-name", "lucia"},
    {"accented-word", "sabado"},
    {"long-rare", "miren esto https://ejemplo.com.ar/nota/424238?ref=chat"},
    {"missing", "ornitorrinco"},
    {"missing-common-letters", "la casa de la esquina"},
};

/// The queries of the search across chats' target.
constexpr std::string_view VIEW_QUERIES[] = {"a", "che", "manana", "juan", "nota?id=99", "zapallito"};

void registerPostings() {
  for (const char* size : CHAT_SIZES) {
    benchmark::RegisterBenchmark((std::string("ChatIndex/postings/build/") + size).c_str(), [size](benchmark::State&
                                                                                                       state) {
      const LoadedChat* loaded = loadedOrSkip(size, state);
      if (loaded == nullptr) return;
      for (auto _ : state) {
        charlario::ChatSearchIndex index(loaded->chat);
        while (index.buildStep()) {
        }
        benchmark::DoNotOptimize(index.size());
      }
      const double bytes = static_cast<double>(loaded->postings.memoryBytes());
      state.counters["index_MB"] = bytes / 1e6;
      state.counters["of_text"] = bytes / static_cast<double>(loaded->textBytes);
      state.counters["of_arena"] = bytes / static_cast<double>(std::string_view{loaded->chat.textArena}.size());
      state.counters["longest_step_ms"] = loaded->longestStepMs;
    })->Unit(benchmark::kMillisecond);
    for (const std::string_view q : VIEW_QUERIES) {
      benchmark::RegisterBenchmark((std::string("ChatIndex/postings/\"") + std::string(q) + "\"/" + size).c_str(),
                                   [size, q](benchmark::State& state) {
                                     const LoadedChat* loaded = loadedOrSkip(size, state);
                                     if (loaded == nullptr) return;
                                     std::vector<std::uint32_t> first, want;
                                     const std::size_t count = loaded->postings.hits(q, 20, first);
                                     loaded->keyed.find(q, want);
                                     want.resize(std::min<std::size_t>(want.size(), 20));
                                     if (first != want)
                                       state.SkipWithError("the postings disagree with the keyed index");
                                     std::vector<std::uint32_t> all;
                                     loaded->postings.find(q, all);
                                     if (all.size() != count)
                                       state.SkipWithError("the count is not the number of hits");
                                     state.counters["hits"] = static_cast<double>(count);
                                     const auto scanStart = std::chrono::steady_clock::now();
                                     std::vector<std::uint32_t> scanned;
                                     loaded->lean.find(q, scanned);
                                     state.counters["scan_ms"] = msSince(scanStart);
                                     for (auto _ : state) {
                                       first.clear();
                                       benchmark::DoNotOptimize(loaded->postings.hits(q, 20, first));
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
      // Every hit, as the in-chat search asks for them.
      benchmark::RegisterBenchmark((std::string("ChatIndex/postings/all/\"") + std::string(q) + "\"/" + size).c_str(),
                                   [size, q](benchmark::State& state) {
                                     const LoadedChat* loaded = loadedOrSkip(size, state);
                                     if (loaded == nullptr) return;
                                     std::vector<std::uint32_t> all, want;
                                     loaded->postings.find(q, all);
                                     loaded->keyed.find(q, want);
                                     if (all != want) state.SkipWithError("the postings disagree with the keyed index");
                                     state.counters["hits"] = static_cast<double>(all.size());
                                     for (auto _ : state) {
                                       // A list of its own each time, as a query from the page has.
                                       std::vector<std::uint32_t> hits;
                                       loaded->postings.find(q, hits);
                                       benchmark::DoNotOptimize(hits.data());
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void registerChatIndex() {
  for (const char* size : CHAT_SIZES) {
    benchmark::RegisterBenchmark((std::string("ChatIndex/build/") + size).c_str(), [size](benchmark::State& state) {
      const LoadedChat* loaded = loadedOrSkip(size, state);
      if (loaded == nullptr) return;
      for (auto _ : state) {
        SearchIndex index = SearchIndex::build(loaded->chat);
        benchmark::DoNotOptimize(index.size());
      }
      state.counters["index_MB"] = static_cast<double>(loaded->lean.memoryBytes()) / 1e6;
      state.counters["keyed_build_ms"] = loaded->keyedMs;
      state.counters["keyed_MB"] = static_cast<double>(loaded->keyed.memoryBytes()) / 1e6;
    })->Unit(benchmark::kMillisecond);
    for (const auto& [name, q] : CHAT_QUERIES) {
      for (const bool lean : {true, false}) {
        benchmark::RegisterBenchmark(
            (std::string("ChatIndex/") + (lean ? "lean/" : "keyed/") + name + "/" + size).c_str(),
            [size, lean, q = q](benchmark::State& state) {
              const LoadedChat* loaded = loadedOrSkip(size, state);
              if (loaded == nullptr) return;
              const SearchIndex& index = lean ? loaded->lean : loaded->keyed;
              std::vector<std::uint32_t> got, want;
              index.find(q, got);
              loaded->keyed.find(q, want);
              if (got != want) state.SkipWithError("the lean index disagrees with the keyed one");
              if (!lean) verify(index, q, state);
              state.counters["hits"] = static_cast<double>(got.size());
              std::vector<std::uint32_t> hits;
              for (auto _ : state) {
                hits.clear();
                index.find(q, hits);
                benchmark::DoNotOptimize(hits.data());
              }
            })
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

// ---- Linear time on crafted texts ----

/// `unit` repeated up to `bytes` (whole units only).
std::string repeatTo(std::string_view unit, std::size_t bytes) {
  std::string s;
  s.reserve(bytes);
  while (s.size() + unit.size() <= bytes) s.append(unit);
  return s;
}

struct Crafted {
  const char* name;
  std::string_view unit;                                  ///< repeated to the size
  std::function<std::size_t(const std::string&)> operate; ///< returns something to keep
};

const std::vector<Crafted>& craftedTexts() {
  static const std::vector<Crafted> ALL = {
      // Links: every kind of start, interleaved, and starts that lead nowhere.
      {"links-www", "www.a ", [](const std::string& t) { return charlario::splitLinks(t).size(); }},
      {"links-mixed", "http://a www.b https:// www. ",
       [](const std::string& t) { return charlario::splitLinks(t).size(); }},
      {"links-dots", "w.ww.wwwx.", [](const std::string& t) { return charlario::splitLinks(t).size(); }},
      // Highlighting: a near miss at every position, and a hit at every position.
      {"highlight-near-miss", "aaaaaaaaaaaaaaa",
       [](const std::string& t) { return charlario::highlightMatches(t, "aaaaaaaaaaaaaab").size(); }},
      {"highlight-every-char", "a\u0301",
       [](const std::string& t) { return charlario::highlightMatches(t, "a").size(); }},
      {"render-links", "www.aaaa aaab ",
       [](const std::string& t) { return charlario::renderMessageText(t, "aaab").size(); }},
      // Snippets: the query's first letters everywhere, line feeds to fold.
      {"snippet-near-miss", "aaaa\n\n",
       [](const std::string& t) { return charlario::snippetAround(t, "aaaab").size(); }},
      // The normal form: one endless run of combining marks of alternating classes, and sigmas whose
      // final form depends on what follows a long run of case-ignorable characters.
      {"normalize-marks", "\u05b0\u0591", [](const std::string& t) { return charlario::normalizeForSearch(t).size(); }},
      {"normalize-sigma", "A\u03a3''", [](const std::string& t) { return charlario::normalizeForSearch(t).size(); }},
      // Contact cards: soft line breaks, folded lines, long parameter lists, many cards.
      {"vcards-soft-breaks", "=C3=A9=\n",
       [](const std::string& t) {
         return charlario::parseVCards("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:" + t + "x\nEND:VCARD").size();
       }},
      {"vcards-folded", "\n NOTE:aaaa",
       [](const std::string& t) { return charlario::parseVCards("BEGIN:VCARD\nFN:x" + t + "\nEND:VCARD").size(); }},
      {"vcards-parameters", "TEL;WORK;CELL;HOME;x;ENCODING=B;QUOTED-PRINTABLE",
       [](const std::string& t) { return charlario::parseVCards("BEGIN:VCARD\n" + t + ":1\nEND:VCARD").size(); }},
      {"vcards-many", "BEGIN:VCARD\nN:P;A;;;\nTEL;CELL:1\nEND:VCARD\n",
       [](const std::string& t) { return charlario::parseVCards(t).size(); }},
  };
  return ALL;
}

constexpr std::pair<const char*, std::size_t> LINEAR_SIZES[] = {{"2.5mb", 2'500'000}, {"10mb", 10'000'000}};

void registerLinear() {
  for (const Crafted& c : craftedTexts()) {
    for (const auto& [sizeName, bytes] : LINEAR_SIZES) {
      benchmark::RegisterBenchmark(
          (std::string("Linear/") + c.name + "/" + sizeName).c_str(),
          [&c, bytes = bytes](benchmark::State& state) {
            const std::string text = repeatTo(c.unit, bytes);
            // Once untimed, so the timed runs reuse its memory (see main).
            if (c.operate(text) == 0) state.SkipWithError("empty result");
            for (auto _ : state) benchmark::DoNotOptimize(c.operate(text));
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
          })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.3);
    }
  }
}

/// The console output, then the 10 MB / 2.5 MB time ratio of every crafted text.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      name = name.substr(0, name.find("/min_time:"));
      times_[name] = r.GetAdjustedCPUTime(); // the machine may be shared
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const Crafted& c : craftedTexts()) {
      const std::string base = std::string("Linear/") + c.name + "/";
      const auto small = times_.find(base + LINEAR_SIZES[0].first), large = times_.find(base + LINEAR_SIZES[1].first);
      if (small == times_.end() || large == times_.end() || small->second <= 0) continue;
      if (!header) std::printf("\n10 MB / 2.5 MB CPU time (about 4 when linear):\n");
      header = true;
      std::printf("  %-24s %5.2f\n", c.name, large->second / small->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

} // namespace

BENCHMARK(BM_BuildKeys)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrequentQuery)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RareQuery)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SenderQuery)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Freed memory stays with the allocator, so the timings measure the operations rather than the
  // kernel's cost of handing out fresh pages (high on virtual machines, and not linear in the size).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  registerChatIndex();
  registerPostings();
  registerLinear();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
