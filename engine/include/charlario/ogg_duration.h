// The length of an Ogg Opus or Ogg Vorbis recording, read from its first and last pages without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace charlario {

/// Bytes of a recording's start that always hold its first page (the codec's identification header).
inline constexpr std::size_t OGG_HEAD_BYTES = 4096;
/// Bytes of a recording's end that always hold its last complete page (an Ogg page is at most 65,307 bytes).
inline constexpr std::size_t OGG_TAIL_BYTES = 65536;

/// The length in seconds of the Ogg Opus or Ogg Vorbis stream that starts with `head` and ends with `tail` (the
/// two may overlap, or both be the whole file). `head` starts at the first page, which must be complete in it;
/// `tail` ends where the file ends. The length is the last granule position of the first stream in `tail`
/// (48 kHz samples less the pre-skip for Opus, samples at the header's rate for Vorbis). Returns a negative
/// number when the bytes tell no length: not Ogg, another codec, no complete page of that stream in `tail`,
/// damaged pages, a granule before the pre-skip. Linear in the input (the checksums it computes are bounded
/// by a multiple of the tail's size); never throws.
double oggDuration(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) noexcept;

namespace detail {

/// The fields of one Ogg page header and where its parts lie in the bytes it was read from.
struct OggPage {
  std::uint8_t headerType = 0;
  std::uint64_t granule = 0;
  std::uint32_t serial = 0;
  std::size_t bodyOffset = 0; ///< bytes from the page's start to its body
  std::size_t size = 0;       ///< header, lacing table and body, in bytes
};

/// The page that starts at `at` in `bytes` ("OggS", version 0) when its header and whole body lie inside
/// `bytes`; a page of size 0 otherwise. Its checksum is not checked.
OggPage oggPageAt(std::span<const std::uint8_t> bytes, std::size_t at) noexcept;

/// Whether the checksum stored in the page that starts at `at` matches its bytes (the page must be complete).
bool oggChecksumMatches(std::span<const std::uint8_t> bytes, std::size_t at, const OggPage& page) noexcept;

} // namespace detail
} // namespace charlario
