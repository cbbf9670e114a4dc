// Raw deflate (RFC 1951) decompression of an archive entry, straight into one growing block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace charlario {

/// How an inflate went.
enum class InflateStatus : std::uint8_t {
  Ok,
  Corrupt,     ///< not a deflate stream: bad block type, code set, symbol, distance or stored length
  Truncated,   ///< the data ends before the final block does
  TooLarge,    ///< the output would pass the given maximum
  OutOfMemory, ///< the output block could not be had
};

/// Inflates the raw deflate stream `compressed` and appends its bytes to `out`. `expectedSize` (bytes, e.g. an
/// archive directory's claim) is only a hint for the first reservation: a longer output grows the string, up
/// to `maxSize` bytes of output, beyond which the call gives TooLarge. Reading stops at the end of the final
/// block; bytes after it are ignored. On anything but Ok `out` is cut back to its old length. Linear in the
/// input and output; never throws.
InflateStatus inflateRaw(std::string_view compressed, std::string& out, std::size_t expectedSize,
                         std::size_t maxSize) noexcept;

/// An output block from malloc holding exactly `size` bytes (at least one byte allocated, so `data` is never
/// null on Ok); the caller frees it with std::free. Null on anything but Ok.
struct InflatedBlock {
  InflateStatus status = InflateStatus::Ok;
  char* data = nullptr;
  std::size_t size = 0;
};

/// As inflateRaw, into a fresh malloc block: one reservation of `expectedSize` (grown by realloc when the
/// data is longer, shrunk to the output's length at the end), so a long output is never held twice. For
/// builds without exceptions: a failed allocation gives OutOfMemory, never an abort.
InflatedBlock inflateRawToBlock(std::string_view compressed, std::size_t expectedSize, std::size_t maxSize) noexcept;

} // namespace charlario
