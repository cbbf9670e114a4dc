// Request resolution against the embedded table: the page as the fallback, the tried forms, and the decoding rules.
#include "request_resolution.h"

#include <gtest/gtest.h>

#include "test_table.h"

namespace charlario::host {
namespace {

using testing::shippedShapeTable;
using testing::TestTable;

struct Case {
  const char* path;
  const char* key;
};

TEST(RequestResolution, ResolvesEveryFormAndFallsBackToThePage) {
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-02i-hcpz.css", "/assets/index-02i-hcpz.css"},
      {"/assets/index-02i-hcpz.css/", "/assets/index-02i-hcpz.css"}, // one trailing slash removed
      {"/assets/index-WRfJ7TzI.js", "/assets/index-WRfJ7TzI.js"},
      {"/assets/solandria-lockup-ondark-DV4eOVox.svg", "/assets/solandria-lockup-ondark-DV4eOVox.svg"},
      {"/chat/3", "/index.html"}, // in no form in the table: the page
      {"/index", "/index.html"},  // "/" + path + ".html"
      {"index.html", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/assets/index-02i-hcpz.css//", "/index.html"}, // only one trailing slash is removed
      {"//", "/index.html"},
      {"/%2F", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto key = resolveAssetKey(c.path, shippedShapeTable().span());
    ASSERT_TRUE(key) << c.path;
    EXPECT_EQ(*key, c.key) << c.path;
  }
}

TEST(RequestResolution, TriesHtmlThenIndexInFolder) {
  const TestTable table{{"/index.html", "page"},
                        {"/about.html", "about"},
                        {"/docs/index.html", "docs"},
                        {"/docs.html", "docs page"},
                        {"/guide/index.html", "guide"}};
  EXPECT_EQ(resolveAssetKey("/about", table.span()), "/about.html");
  EXPECT_EQ(resolveAssetKey("/docs", table.span()), "/docs.html"); // ".html" before "/index.html"
  EXPECT_EQ(resolveAssetKey("/guide/", table.span()), "/guide/index.html");
  EXPECT_EQ(resolveAssetKey("/guide", table.span()), "/guide/index.html");
}

TEST(RequestResolution, PercentDecodesNames) {
  const TestTable table{{"/index.html", "page"},
                        {"/assets/logo claro.svg", "a"},
                        {"/assets/\xC3\xB1"
                         "and\xC3\xBA.png",
                         "b"}, // U+00F1 ñ, U+00FA ú
                        {"/assets/100%.txt", "c"},
                        {"/assets/\xEF\xBF\xBD.bin", "d"}}; // U+FFFD
  EXPECT_EQ(resolveAssetKey("/assets/logo%20claro.svg", table.span()), "/assets/logo claro.svg");
  EXPECT_EQ(resolveAssetKey("/assets/%C3%B1and%C3%BA.png", table.span()),
            "/assets/\xC3\xB1"
            "and\xC3\xBA.png");
  EXPECT_EQ(resolveAssetKey("/assets/%c3%b1and%c3%ba.png", table.span()),
            "/assets/\xC3\xB1"
            "and\xC3\xBA.png");
  EXPECT_EQ(resolveAssetKey("/assets/100%25.txt", table.span()), "/assets/100%.txt");
  EXPECT_EQ(resolveAssetKey("/assets/100%.txt", table.span()), "/assets/100%.txt"); // lone "%" stays
  EXPECT_EQ(resolveAssetKey("/assets%2Flogo%20claro.svg", table.span()), "/assets/logo claro.svg");
  // Invalid UTF-8 after decoding becomes U+FFFD.
  EXPECT_EQ(resolveAssetKey("/assets/%FF.bin", table.span()), "/assets/\xEF\xBF\xBD.bin");
  EXPECT_EQ(resolveAssetKey("/assets/%C3.bin", table.span()), "/assets/\xEF\xBF\xBD.bin");
  EXPECT_EQ(resolveAssetKey("/%2E%2E/index.html", table.span()), "/index.html");
}

TEST(RequestResolution, NoAnswerWithoutAPage) {
  const TestTable table{{"/app.js", "js"}};
  EXPECT_EQ(resolveAssetKey("/app.js", table.span()), "/app.js");
  EXPECT_FALSE(resolveAssetKey("/", table.span()));
  EXPECT_FALSE(resolveAssetKey("/other", table.span()));
}

TEST(PercentDecodeLossy, DecodesAndReplaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%41%42", "AB"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz", "%zz"},
      {"%%41", "%A"},
      {"%E2%82%AC", "\xE2\x82\xAC"}, // U+20AC €
      {"%E2%82", "\xEF\xBF\xBD"},    // truncated: one U+FFFD
      {"%FF%FE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // overlong
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(percentDecodeLossy(input), expected) << input;
  EXPECT_EQ(percentDecodeLossy("%00"), std::string(1, '\0'));
}

TEST(UriPath, TakesThePathOfAnAbsoluteUri) {
  EXPECT_EQ(uriPath("charlario://app/index.html"), "/index.html");
  EXPECT_EQ(uriPath("charlario://app"), "/");
  EXPECT_EQ(uriPath("charlario://app/"), "/");
  EXPECT_EQ(uriPath("charlario://app/a%20b?x=1#y"), "/a%20b");
  EXPECT_EQ(uriPath("charlario://app/chat/3#top"), "/chat/3");
  EXPECT_EQ(uriPath("charlario:///index.html"), "/index.html");
}

} // namespace
} // namespace charlario::host
