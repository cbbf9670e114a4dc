// What the engine's benchmarks share: the generated texts they read, and a main with the `--cold` switch.
#pragma once
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace charlario::bench {

/// A text of build/bench (or $CHARLARIO_BENCH_DIR) whole; exits with a hint when it is missing.
inline std::string readBenchText(const std::string& name) {
  const char* dir = std::getenv("CHARLARIO_BENCH_DIR");
  const std::string path = std::string(dir != nullptr ? dir : "build/bench") + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "missing %s: run node scripts/bench/chat-text.mjs\n", path.c_str());
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Registers the benchmarks and runs them. By default the allocator keeps freed memory, so repeated runs
/// measure the code rather than the kernel's cost of handing out fresh pages; `--cold` (taken out of the
/// arguments) gives memory back after each run, as a single import in the app does.
inline int runBenchmarks(int argc, char** argv, void (*registerAll)()) {
  bool cold = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view{argv[i]} == "--cold") {
      cold = true;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  if (!cold) {
    mallopt(M_MMAP_MAX, 0); // every block from the heap, which is never trimmed
    mallopt(M_TRIM_THRESHOLD, -1);
  }
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace charlario::bench
