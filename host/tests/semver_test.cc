// parseSemVer: the application version and the grammar of semver.org 2.0.0.
#include "semver.h"

#include <gtest/gtest.h>

#include "app_context.h"

namespace charlario::host {
namespace {

// VERSION must parse and equal 0.1.0, with empty pre-release and build.
TEST(SemVer, ParsesTheApplicationVersion) {
  const auto v = parseSemVer(VERSION);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (SemVer{0, 1, 0, "", ""}));
}

// Fields are major, minor, patch, pre-release, build. The last case is the largest 64-bit value,
// which must still be accepted.
TEST(SemVer, ParsesValidVersions) {
  const std::pair<const char*, SemVer> cases[] = {
      {"0.0.0", {0, 0, 0, "", ""}},
      {"1.2.3", {1, 2, 3, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const auto& [text, expected] : cases) {
    const auto v = parseSemVer(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, expected) << text;
  }
}

// Leading zeros are refused in the numeric parts and in numeric pre-release identifiers like "01",
// though build metadata "001" passes above. Empty identifiers, underscores, non-ASCII bytes,
// surrounding spaces and 2^64 are refused too.
TEST(SemVer, RefusesInvalidVersions) {
  for (const char* text : {"",
                           "1",
                           "1.2",
                           "1.2.3.4",
                           "01.2.3",
                           "1.02.3",
                           "1.2.03",
                           "v1.2.3",
                           " 1.2.3",
                           "1.2.3 ",
                           "1.2.3-",
                           "1.2.3+",
                           "1.2.3-01",
                           "1.2.3-a..b",
                           "1.2.3-a_b",
                           "1.2.3+a..b",
                           "1..3",
                           "-1.2.3",
                           "1.2.-3",
                           "18446744073709551616.0.0",
                           "1.2.3-\xC3\xB1"}) {
    EXPECT_FALSE(parseSemVer(text)) << '"' << text << '"';
  }
}

} // namespace
} // namespace charlario::host
