// Fuzzes the Ogg length reader: a length is finite and not negative, and a longer tail keeps what a shorter found.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "charlario/ogg_duration.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using charlario::OGG_HEAD_BYTES;
  using charlario::OGG_TAIL_BYTES;
  const std::span<const std::uint8_t> file(data, size);
  const auto head = file.first(std::min(size, OGG_HEAD_BYTES));

  // As the page asks: the first and the last bytes of the file.
  const double length = charlario::oggDuration(head, file.last(std::min(size, OGG_TAIL_BYTES)));
  check(length < 0 || (std::isfinite(length) && length >= 0));

  // A tail that starts anywhere (picked by the input's last byte) finds a length only where the whole file
  // as its tail finds the same one: scanning from the same end, a longer tail meets the same pages first.
  if (size > 0) {
    const std::size_t cut = data[size - 1] * size / 256;
    const double shorter = charlario::oggDuration(head, file.subspan(cut));
    const double whole = charlario::oggDuration(head, file);
    check(shorter < 0 || shorter == whole);
    check(whole < 0 || std::isfinite(whole));
  }
  return 0;
}
