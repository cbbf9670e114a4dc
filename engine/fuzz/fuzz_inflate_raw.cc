// Fuzzes the raw deflate inflater: any bytes as a stream must be read safely, and where zlib accepts them both
// must give the same output, in one call or in steps; the bytes themselves, deflated by zlib, must come back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "charlario/inflate.h"
#include "zlib_reference.h"

namespace {

constexpr std::size_t MAX_OUTPUT = std::size_t{1} << 24;

void check(bool condition) {
  if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace charlario;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The input as a stream. The size hint comes from the input too, as an archive's directory would lie.
  const std::size_t hint = size > 0 ? std::size_t{data[0]} << (data[size - 1] % 24) : 0;
  std::string out = "x";
  const InflateStatus status = inflateRaw(input, out, hint, MAX_OUTPUT);
  const InflatedBlock block = inflateRawToBlock(input, hint, MAX_OUTPUT);
  check(block.status == status);
  if (status == InflateStatus::Ok) {
    check(std::string_view(out).substr(1) == std::string_view(block.data, block.size));
  } else {
    check(out == "x");
    check(block.data == nullptr);
  }
  // The same in steps of a budget the input picks (1 byte to 64 KiB): same status, same bytes.
  const std::size_t budget = size > 0 ? std::size_t{1} << (data[size / 2] % 17) : 1;
  InflateJob job(input, hint, MAX_OUTPUT);
  while (!job.step(budget)) {
  }
  const InflatedBlock stepped = job.finish();
  check(stepped.status == status);
  if (status == InflateStatus::Ok) {
    check(std::string_view(stepped.data, stepped.size) == std::string_view(block.data, block.size));
  } else {
    check(stepped.data == nullptr);
  }
  std::free(stepped.data);
  if (status == InflateStatus::Ok || status == InflateStatus::Corrupt || status == InflateStatus::Truncated) {
    const std::optional<std::string> reference = testing::zlibInflateRaw(input, MAX_OUTPUT);
    check(reference.has_value() == (status == InflateStatus::Ok));
    if (reference) check(*reference == std::string_view(block.data, block.size));
  }
  std::free(block.data);

  // The input as data, through zlib with settings taken from its first byte.
  const int level = size > 0 ? data[0] % 10 : 6;
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const int strategy = size > 0 ? strategies[(data[0] / 10) % 5] : Z_DEFAULT_STRATEGY;
  const int windowBits = size > 1 ? 9 + data[1] % 7 : 15;
  const std::string compressed = testing::zlibDeflateRaw(input, level, strategy, windowBits);
  std::string back;
  check(inflateRaw(compressed, back, 0, MAX_OUTPUT) == InflateStatus::Ok);
  check(back == input);
  return 0;
}
