// Inflater throughput (MB/s of output) on generated chat texts deflated by zlib at level 6, against zlib's own.
//
//   node scripts/bench/chat-text.mjs            # writes the texts into build/bench (make bench does it)
//   build/bin/inflate_bench [--benchmark_filter=1m]
//
// Each text is deflated once, inflated and compared with the original before it is timed. Compare
// before/after with `--benchmark_out=FILE --benchmark_out_format=json`, or read the bytes_per_second column.
// The output block is allocated afresh on every run, as one import does. By default the allocator keeps the
// freed pages, so the runs measure the decoder rather than the kernel's cost of handing out fresh pages;
// `--cold` gives them back after each run (a 75 MB block then costs its page faults every time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "charlario/inflate.h"
#include "zlib_reference.h"

namespace {

constexpr std::size_t NO_LIMIT = std::size_t{1} << 40;

struct Sample {
  std::string text;
  std::string compressed;
};

const Sample& sample(const std::string& name) {
  static std::string loadedName;
  static Sample loaded;
  if (loadedName != name) {
    loaded.text = charlario::bench::readBenchText(name);
    loaded.compressed = charlario::testing::zlibDeflateRaw(loaded.text, 6);
    loadedName = name;
  }
  return loaded;
}

void inflateEngine(benchmark::State& state, const std::string& name) {
  const Sample& s = sample(name);
  charlario::InflatedBlock check = charlario::inflateRawToBlock(s.compressed, s.text.size(), NO_LIMIT);
  const bool same = check.status == charlario::InflateStatus::Ok && std::string_view(check.data, check.size) == s.text;
  std::free(check.data);
  if (!same) {
    state.SkipWithError("the inflated text differs from the original");
    return;
  }
  for (auto _ : state) {
    charlario::InflatedBlock block = charlario::inflateRawToBlock(s.compressed, s.text.size(), NO_LIMIT);
    benchmark::DoNotOptimize(block.data);
    std::free(block.data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.text.size()));
  state.counters["ratio"] = static_cast<double>(s.text.size()) / static_cast<double>(s.compressed.size());
}

void inflateZlib(benchmark::State& state, const std::string& name) {
  const Sample& s = sample(name);
  std::string out(s.text.size(), '\0');
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.compressed.data()));
    z.avail_in = static_cast<uInt>(s.compressed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib refused the stream");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.text.size()));
}

void registerAll() {
  for (const char* size : {"10k", "1m"}) {
    const std::string name = std::string("chat-") + size + ".txt";
    benchmark::RegisterBenchmark((std::string("Inflate/") + size).c_str(), inflateEngine, name)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Zlib/") + size).c_str(), inflateZlib, name)
        ->Unit(benchmark::kMillisecond);
  }
}

} // namespace

int main(int argc, char** argv) {
  return charlario::bench::runBenchmarks(argc, argv, registerAll);
}
