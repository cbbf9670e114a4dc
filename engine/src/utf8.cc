// UTF-8 decoding with the WHATWG error handling, and conversions for the WebAssembly outputs.
#include "detail/utf8.h"

namespace charlario::detail {

Decoded decodeUtf8(std::string_view s, std::size_t i) noexcept {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::uint32_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F; // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {REPLACEMENT_CHARACTER, 1};
  }
  std::uint32_t len = 1;
  for (std::uint32_t k = 0; k < need; ++k) {
    if (i + len >= s.size()) return {REPLACEMENT_CHARACTER, len};
    const auto b = static_cast<unsigned char>(s[i + len]);
    if (b < lo || b > hi) return {REPLACEMENT_CHARACTER, len};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++len;
  }
  return {cp, len};
}

Decoded decodeUtf8Before(std::string_view s, std::size_t i) noexcept {
  std::size_t start = i - 1;
  while (start > 0 && i - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  // Decode no further than `i`; a sequence that does not end exactly there leaves its last byte alone.
  const Decoded d = decodeUtf8(s.substr(0, i), start);
  if (start + d.len == i) return d;
  return {REPLACEMENT_CHARACTER, 1};
}

bool isValidUtf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    i = skipAsciiBlocks(s, i);
    if (i >= n) break;
    const unsigned char b0 = p[i];
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    // The two- and three-byte forms (accents, most symbols, U+202F) are checked in place; the rest, and
    // everything near the end, by the full decoder, which also tells a U+FFFD written in the text from
    // one standing for an error.
    if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    if (b0 >= 0xE1 && b0 <= 0xEC && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    const Decoded d = decodeUtf8(s, i);
    if (d.cp == REPLACEMENT_CHARACTER && !(d.len == 3 && s.compare(i, 3, "\xEF\xBF\xBD") == 0)) return false;
    i += d.len;
  }
  return true;
}

std::uint64_t repairUtf8(std::string_view s, char* out) noexcept {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t plain = skipAsciiBlocks(s, i);
    if (out != nullptr) std::memcpy(out + n, s.data() + i, plain - i);
    n += plain - i;
    i = plain;
    if (i == s.size()) break;
    const Decoded d = decodeUtf8(s, i);
    // A malformed sequence decodes to U+FFFD; a well-formed U+FFFD is copied as it stands, the same bytes.
    const char* const bytes = d.cp == REPLACEMENT_CHARACTER ? "\xEF\xBF\xBD" : s.data() + i;
    const std::size_t length = d.cp == REPLACEMENT_CHARACTER ? 3 : d.len;
    if (out != nullptr) std::memcpy(out + n, bytes, length);
    n += length;
    i += d.len;
  }
  return n;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t countUtf16Units(std::string_view s) noexcept {
  std::size_t n = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    n += (b & 0xC0) != 0x80;
    n += b >= 0xF0; // four-byte sequences become surrogate pairs
  }
  return n;
}

} // namespace charlario::detail

namespace charlario {

std::string sanitizeUtf8(std::string_view s) {
  if (detail::isValidUtf8(s)) return std::string(s);
  std::string out(static_cast<std::size_t>(detail::repairUtf8(s, nullptr)), '\0');
  detail::repairUtf8(s, out.data());
  return out;
}

} // namespace charlario
