// Leftmost-longest search for links, shared by the parser's link test and the link splitter.
#include "detail/url_pattern.h"

#include "detail/char_classes.h"
#include "detail/utf8.h"

namespace charlario::detail {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isCi(std::string_view text, std::size_t i, std::string_view lower) noexcept {
  if (i + lower.size() > text.size()) return false;
  for (std::size_t k = 0; k < lower.size(); ++k) {
    if (asciiLower(text[i + k]) != lower[k]) return false;
  }
  return true;
}

/// Byte length of the run of link characters at `text[i]`.
std::size_t linkRun(std::string_view text, std::size_t i) noexcept {
  const std::size_t start = i;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == '<' || b == '>' || b == '"' || isWhiteSpace(b)) break;
      ++i;
      continue;
    }
    const Decoded d = decodeUtf8(text, i);
    if (isWhiteSpace(d.cp)) break;
    i += d.len;
  }
  return i - start;
}

/// Start of the first "http://" or "https://" at or after `from` that has a link character after it;
/// found through the "://" that every scheme prefix holds, so plain text is skipped at memchr speed.
std::size_t firstScheme(std::string_view text, std::size_t from, std::size_t& prefixEnd) noexcept {
  for (std::size_t colon = text.find("://", from + 4); colon != npos; colon = text.find("://", colon + 1)) {
    std::size_t start = npos;
    if (colon >= from + 5 && isCi(text, colon - 5, "https"))
      start = colon - 5;
    else if (isCi(text, colon - 4, "http"))
      start = colon - 4;
    if (start == npos || linkRun(text, colon + 3) == 0) continue;
    prefixEnd = colon + 3;
    return start;
  }
  return npos;
}

/// Start of the first "www." at or after `from` that has a link character after it.
std::size_t firstWww(std::string_view text, std::size_t from, std::size_t& prefixEnd) noexcept {
  for (std::size_t dot = text.find('.', from + 3); dot != npos; dot = text.find('.', dot + 1)) {
    if (!isCi(text, dot - 3, "www") || linkRun(text, dot + 1) == 0) continue;
    prefixEnd = dot + 1;
    return dot - 3;
  }
  return npos;
}

} // namespace

UrlMatch findUrl(std::string_view text, std::size_t from) noexcept {
  // The leftmost of the two kinds of start wins; both run as far as the link characters go.
  std::size_t schemeEnd = 0, wwwEnd = 0;
  const std::size_t scheme = firstScheme(text, from, schemeEnd);
  const std::size_t www = firstWww(text, from, wwwEnd);
  if (scheme == npos && www == npos) return {};
  const bool useScheme = scheme != npos && (www == npos || scheme < www);
  const std::size_t start = useScheme ? scheme : www;
  const std::size_t prefixEnd = useScheme ? schemeEnd : wwwEnd;
  return {start, prefixEnd + linkRun(text, prefixEnd)};
}

} // namespace charlario::detail
