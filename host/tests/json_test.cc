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
      {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\u0008e\u000cf")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""}, // DEL needs no escape in JSON or JavaScript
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
  const std::string r = "\xEF\xBF\xBD"; // U+FFFD
  const Case cases[] = {
      {"\xFF", '"' + r + '"'},
      {"a\xC3", "\"a" + r + '"'},  // truncated two-byte sequence
      {"\xE2\x82", '"' + r + '"'}, // truncated three-byte sequence: one subpart
      {"\xE2\x82x", '"' + r + "x\""},
      {"\xC0\xAF", '"' + r + r + '"'},                 // overlong "/": two subparts
      {"\xED\xA0\x80", '"' + r + r + r + '"'},         // UTF-16 surrogate D800
      {"\xF4\x90\x80\x80", '"' + r + r + r + r + '"'}, // above U+10FFFF
      {"\xF0\x9F\x92", '"' + r + '"'},
      // A separator next to a repaired byte is still escaped.
      {"\xE2\xE2\x80\xA8", '"' + r + R"(\u2028")"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonQuote(c.input), c.expected);
}

} // namespace
} // namespace charlario::host
