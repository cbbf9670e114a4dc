// Leftmost-longest search for links, shared by the parser's link test and the link splitter.
#include "detail/url_pattern.h"

#include <cstring>

#include "detail/char_classes.h"
#include "detail/utf8.h"

namespace charlario::detail {
namespace {

/// Length of the prefix ("http://", "https://", "www.") at `text[i]`, any ASCII case; 0 when none.
std::size_t prefixAt(std::string_view text, std::size_t i) noexcept {
  auto is = [&](std::size_t k, char lower) { return i + k < text.size() && asciiLower(text[i + k]) == lower; };
  if (is(0, 'h') && is(1, 't') && is(2, 't') && is(3, 'p')) {
    std::size_t k = is(4, 's') ? 5 : 4;
    if (is(k, ':') && is(k + 1, '/') && is(k + 2, '/')) return k + 3;
    return 0;
  }
  if (is(0, 'w') && is(1, 'w') && is(2, 'w') && is(3, '.')) return 4;
  return 0;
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

} // namespace

UrlMatch findUrl(std::string_view text, std::size_t from) noexcept {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = asciiLower(text[i]);
    if (c != 'h' && c != 'w') continue;
    const std::size_t prefix = prefixAt(text, i);
    if (prefix == 0) continue;
    const std::size_t run = linkRun(text, i + prefix);
    // A prefix with nothing after it is no link; a later start may still be one (e.g. "http://www.x").
    if (run > 0) return {i, i + prefix + run};
  }
  return {};
}

} // namespace charlario::detail
