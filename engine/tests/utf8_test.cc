// UTF-8 decoding: the WHATWG reading of malformed bytes, and walking backwards through any bytes.
#include "detail/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "detail/char_classes.h"

namespace charlario::detail {
namespace {

TEST(Utf8, MalformedSequencesReadAsOneReplacementEachMaximalPart) {
  struct Case {
    std::string bytes, expected;
  };
  const std::vector<Case> cases = {
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                             // truncated three-byte sequence: one U+FFFD
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate: three
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                 // U+1F600 stays
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeUtf8(c.bytes), c.expected);
}

TEST(Utf8, TrimmingAnyBytesStaysInBounds) {
  // Every string of up to five bytes from lead, continuation, space and U+2028/U+3000/U+00A0 pieces:
  // walking back from the end must never leave the text (the sanitizer build reads this as a check).
  const std::string alphabet = "\x20\x80\x82\xA8\xA0\xC2\xE2\xE3\xF0\x9Fx";
  std::string bytes;
  auto visit = [&](auto&& self, std::size_t depth) -> void {
    const std::string_view trimmed = trimWhiteSpace(bytes);
    EXPECT_GE(trimmed.data(), bytes.data());
    EXPECT_LE(trimmed.data() + trimmed.size(), bytes.data() + bytes.size());
    if (depth == 5) return;
    for (const char c : alphabet) {
      bytes.push_back(c);
      self(self, depth + 1);
      bytes.pop_back();
    }
  };
  visit(visit, 0);
  EXPECT_EQ(trimWhiteSpace(" \xE3\x80\x80x\xE3\x80\x80"), "x"); // U+3000 on both sides
}

} // namespace
} // namespace charlario::detail
