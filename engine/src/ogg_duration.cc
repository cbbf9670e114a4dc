// The length of an Ogg Opus or Ogg Vorbis recording from the granule position of its last page.
#include "charlario/ogg_duration.h"

#include <array>
#include <cstring>

namespace charlario {
namespace detail {
namespace {

constexpr std::size_t PAGE_HEADER_BYTES = 27;
constexpr std::uint64_t NO_GRANULE = ~std::uint64_t{0};
constexpr std::uint8_t BEGINS_STREAM = 0x02;

std::uint64_t readLe(std::span<const std::uint8_t> bytes, std::size_t at, int count) noexcept {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Ogg's CRC-32: polynomial 0x04c11db7, not reflected, initial value 0, no final xor.
constexpr std::array<std::uint32_t, 256> CRC_TABLE = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
    table[i] = r;
  }
  return table;
}();

std::uint32_t crcStep(std::uint32_t crc, std::uint8_t byte) noexcept {
  return (crc << 8) ^ CRC_TABLE[((crc >> 24) ^ byte) & 0xff];
}

/// The samples per second and the samples to skip at the start, from the identification header that opens
/// the first packet of `page`; rate 0 when it is neither Opus nor Vorbis.
struct CodecTiming {
  std::uint32_t rate = 0;
  std::uint64_t preSkip = 0;
};

CodecTiming codecTimingOf(std::span<const std::uint8_t> bytes, const OggPage& page) noexcept {
  // The first packet runs through lacing values of 255 up to the first smaller one.
  const std::size_t segments = bytes[PAGE_HEADER_BYTES - 1];
  std::size_t packet = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::uint8_t lace = bytes[PAGE_HEADER_BYTES + i];
    packet += lace;
    if (lace < 255) break;
  }
  const std::uint8_t* p = bytes.data() + page.bodyOffset;
  // Opus (RFC 7845): "OpusHead", version (major 0), channels, pre-skip (u16), input rate, gain, mapping.
  if (packet >= 19 && std::memcmp(p, "OpusHead", 8) == 0 && (p[8] & 0xf0) == 0) {
    return {48000, readLe(bytes, page.bodyOffset + 10, 2)};
  }
  // Vorbis I: packet type 1, "vorbis", version 0, channels, sample rate (u32), bitrates, block sizes, framing.
  if (packet >= 30 && p[0] == 1 && std::memcmp(p + 1, "vorbis", 6) == 0 && readLe(bytes, page.bodyOffset + 7, 4) == 0) {
    return {static_cast<std::uint32_t>(readLe(bytes, page.bodyOffset + 12, 4)), 0};
  }
  return {};
}

} // namespace

OggPage oggPageAt(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
  if (at > bytes.size() || bytes.size() - at < PAGE_HEADER_BYTES) return {};
  const std::span<const std::uint8_t> rest = bytes.subspan(at);
  if (std::memcmp(rest.data(), "OggS", 4) != 0 || rest[4] != 0) return {};
  const std::size_t segments = rest[PAGE_HEADER_BYTES - 1];
  if (rest.size() < PAGE_HEADER_BYTES + segments) return {};
  std::size_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += rest[PAGE_HEADER_BYTES + i];
  const std::size_t size = PAGE_HEADER_BYTES + segments + body;
  if (rest.size() < size) return {};
  return {rest[5], readLe(rest, 6, 8), static_cast<std::uint32_t>(readLe(rest, 14, 4)), PAGE_HEADER_BYTES + segments,
          size};
}

bool oggChecksumMatches(std::span<const std::uint8_t> bytes, std::size_t at, const OggPage& page) noexcept {
  const std::uint8_t* p = bytes.data() + at;
  std::uint32_t crc = 0;
  // The stored checksum (bytes 22 to 25) counts as zeros.
  for (std::size_t i = 0; i < page.size; ++i) crc = crcStep(crc, i >= 22 && i < 26 ? 0 : p[i]);
  return crc == static_cast<std::uint32_t>(readLe(bytes, at + 22, 4));
}

} // namespace detail

double oggDuration(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) noexcept {
  using namespace detail;
  constexpr double UNKNOWN = -1;
  const OggPage first = oggPageAt(head, 0);
  if (first.size == 0 || !(first.headerType & BEGINS_STREAM) || !oggChecksumMatches(head, 0, first)) return UNKNOWN;
  const CodecTiming timing = codecTimingOf(head, first);
  if (timing.rate == 0) return UNKNOWN;

  // From the end backwards, the first complete page of that stream that closes a packet. "OggS" can occur
  // inside audio data, so each candidate's checksum is checked; their total length is bounded so that
  // crafted tails full of false starts stay linear.
  std::size_t checksumBudget = 4 * tail.size() + OGG_TAIL_BYTES;
  for (std::size_t at = tail.size() >= PAGE_HEADER_BYTES ? tail.size() - PAGE_HEADER_BYTES + 1 : 0; at-- > 0;) {
    if (tail[at] != 'O') continue;
    const OggPage page = oggPageAt(tail, at);
    if (page.size == 0 || page.serial != first.serial || page.granule == NO_GRANULE) continue;
    if (page.size > checksumBudget) return UNKNOWN;
    checksumBudget -= page.size;
    if (!oggChecksumMatches(tail, at, page)) continue;
    // Granules are signed; one before the pre-skip (or negative) tells no length.
    if (page.granule >= (std::uint64_t{1} << 63) || page.granule < timing.preSkip) return UNKNOWN;
    return static_cast<double>(page.granule - timing.preSkip) / timing.rate;
  }
  return UNKNOWN;
}

} // namespace charlario
