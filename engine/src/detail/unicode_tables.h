// Per-character Unicode data for search normalisation and upper-casing, from the generated tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace charlario::detail {

/// What the engine needs to know of one code point. Mappings are slices of `POOL`; length 0 means the
/// character maps to itself.
struct CharRecord {
  std::uint8_t ccc;      ///< canonical combining class
  std::uint8_t flags;    ///< CASED | CASE_IGNORABLE
  std::uint8_t lowerLen; ///< full lower case, then full canonical decomposition (Hangul excluded)
  std::uint8_t upperLen; ///< full upper case
  std::uint16_t lowerOff;
  std::uint16_t upperOff;
};

inline constexpr std::uint8_t CASED = 1;
inline constexpr std::uint8_t CASE_IGNORABLE = 2;

namespace tables {
#include "unicode_tables.inc"
} // namespace tables

inline constexpr char32_t HANGUL_FIRST = 0xAC00;
inline constexpr char32_t HANGUL_LAST = 0xD7A3;

/// The record of `cp`; code points beyond U+10FFFF get the record of a plain unassigned character.
constexpr const CharRecord& charRecord(char32_t cp) noexcept {
  if (cp >= 0x110000) return tables::RECORDS[0];
  const std::uint32_t block = tables::STAGE1[cp >> tables::BLOCK_SHIFT];
  const std::uint32_t mask = (1u << tables::BLOCK_SHIFT) - 1;
  return tables::RECORDS[tables::STAGE2[(block << tables::BLOCK_SHIFT) | (cp & mask)]];
}

inline std::uint8_t combiningClass(char32_t cp) noexcept {
  return cp < 0x300 ? 0 : charRecord(cp).ccc;
}

inline std::u32string_view lowerDecomposed(const CharRecord& r) noexcept {
  return {tables::POOL + r.lowerOff, r.lowerLen};
}

inline std::u32string_view upperMapping(const CharRecord& r) noexcept {
  return {tables::POOL + r.upperOff, r.upperLen};
}

} // namespace charlario::detail
