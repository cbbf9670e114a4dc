// Lossy UTF-8 validation: well-formed sequences per the Unicode standard's table 3-7.
#include "utf8.h"

namespace charlario::host::detail {
namespace {

unsigned char byteAt(std::string_view text, std::size_t at) noexcept {
  return static_cast<unsigned char>(text[at]);
}

/// The allowed range of the second byte after lead byte `lead`, and the sequence length; length 0 for a byte
/// that cannot lead.
struct LeadInfo {
  std::size_t length;
  unsigned char low;
  unsigned char high;
};

LeadInfo leadInfo(unsigned char lead) noexcept {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F}; // no surrogates
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F}; // nothing above U+10FFFF
  return {0, 0, 0};
}

/// How many bytes from `at` form a valid prefix of a sequence (lead included).
std::size_t validPrefix(std::string_view text, std::size_t at, LeadInfo info) noexcept {
  std::size_t n = 1;
  for (; n < info.length && at + n < text.size(); ++n) {
    const unsigned char b = byteAt(text, at + n);
    const bool ok = n == 1 ? (b >= info.low && b <= info.high) : (b >= 0x80 && b <= 0xBF);
    if (!ok) break;
  }
  return n;
}

} // namespace

std::size_t validSequenceLength(std::string_view text, std::size_t at) noexcept {
  if (at >= text.size()) return 0;
  const LeadInfo info = leadInfo(byteAt(text, at));
  if (info.length == 0) return 0;
  return validPrefix(text, at, info) == info.length ? info.length : 0;
}

std::size_t invalidSubpartLength(std::string_view text, std::size_t at) noexcept {
  const LeadInfo info = leadInfo(byteAt(text, at));
  if (info.length == 0) return 1;
  return validPrefix(text, at, info);
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t n = validSequenceLength(text, at)) {
      out.append(text.substr(at, n));
      at += n;
    } else {
      out.append("\xEF\xBF\xBD");
      at += invalidSubpartLength(text, at);
    }
  }
  return out;
}

} // namespace charlario::host::detail
