// jsonQuote: escapes, Unicode separators, invalid UTF-8.
#include "json.h"

#include <gtest/gtest.h>

namespace charlario::host {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(JsonQuote, EscapesWhatJsonAndJavaScriptNeed) {
  const Case cases[] = {
      {"", R"("")"},
      {"chat.zip", R"("chat.zip")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
      {"</script>", R"("</script>")"},
      {"'single'", R"("'single'")"},
      // U+00F1 ñ, U+1F4AC 💬 stay as they are.
      {"\xC3\xB1"
       "and\xC3\xBA \xF0\x9F\x92\xAC",
       "\"\xC3\xB1"
       "and\xC3\xBA \xF0\x9F\x92\xAC\""},
      // U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR.
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       R"("a\u2028b\u2029")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonQuote(c.input), c.expected) << c.input;
}

TEST(JsonQuote, ReplacesInvalidUtf8WithOneReplacementPerMaximalSubpart) {
  const Case cases[] = {
      {"\xFF", R"("\ufffd")"},
      {"a\xC3", R"("a\ufffd")"},   // truncated two-byte sequence
      {"\xE2\x82", R"("\ufffd")"}, // truncated three-byte sequence: one subpart
      {"\xE2\x82x", R"("\ufffdx")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},                     // overlong "/": two subparts
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},           // UTF-16 surrogate D800
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // above U+10FFFF
      {"\xF0\x9F\x92", R"("\ufffd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonQuote(c.input), c.expected);
}

} // namespace
} // namespace charlario::host
