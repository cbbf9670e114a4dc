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

/// Whether a link character stands at `text[i]`: a prefix only starts a link when one follows it.
bool linkCharAt(std::string_view text, std::size_t i) noexcept {
  if (i >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return !(b == '<' || b == '>' || b == '"' || isWhiteSpace(b));
  return !isWhiteSpace(decodeUtf8(text, i).cp);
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
    if (start == npos || !linkCharAt(text, colon + 3)) continue;
    prefixEnd = colon + 3;
    return start;
  }
  return npos;
}

/// Start of the first "www." at or after `from` that has a link character after it.
std::size_t firstWww(std::string_view text, std::size_t from, std::size_t& prefixEnd) noexcept {
  for (std::size_t dot = text.find('.', from + 3); dot != npos; dot = text.find('.', dot + 1)) {
    if (!isCi(text, dot - 3, "www") || !linkCharAt(text, dot + 1)) continue;
    prefixEnd = dot + 1;
    return dot - 3;
  }
  return npos;
}

} // namespace

UrlMatch UrlFinder::next(std::size_t from) noexcept {
  // A remembered start at or after `from` is still the first one there: nothing lay between the last
  // search's origin and it. Only a start that `from` has passed needs a new search.
  auto refresh = [&](Candidate& c, auto first) {
    if (c.known && (c.start == npos ? from >= c.searchedFrom : c.start >= from)) return;
    c.start = first(text_, from, c.prefixEnd);
    c.searchedFrom = from;
    c.known = true;
  };
  refresh(scheme_, firstScheme);
  refresh(www_, firstWww);
  if (scheme_.start == npos && www_.start == npos) return {};
  // The leftmost of the two kinds of start wins; both run as far as the link characters go.
  const Candidate& c = scheme_.start != npos && (www_.start == npos || scheme_.start < www_.start) ? scheme_ : www_;
  return {c.start, c.prefixEnd + linkRun(text_, c.prefixEnd)};
}

UrlMatch findUrl(std::string_view text, std::size_t from) noexcept {
  return UrlFinder(text).next(from);
}

} // namespace charlario::detail
