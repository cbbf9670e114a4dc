// DropTokenTable: tokens from the random source, exact lookup only, bounded size.
#include "drop_tokens.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>

namespace charlario::host {
namespace {

/// A predictable source: each call fills with one counter value.
RandomFill counting() {
  auto counter = std::make_shared<std::uint8_t>(0);
  return [counter](std::span<std::uint8_t> out) {
    ++*counter;
    for (auto& b : out) b = *counter;
    return true;
  };
}

DroppedFile file(const char* name) {
  return {std::string("/tmp/") + name, name, 3, "application/zip"};
}

TEST(DropTokens, HandsOutHexTokensFromTheRandomSource) {
  DropTokenTable table(counting());
  const std::string token = table.add(file("a.zip"));
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "01";
  EXPECT_EQ(token, expected);
  EXPECT_TRUE(looksLikeDropToken(token));
  ASSERT_NE(table.find(token), nullptr);
  EXPECT_EQ(table.find(token)->name, "a.zip");
}

TEST(DropTokens, RefusesEveryOtherText) {
  DropTokenTable table;
  const std::string token = table.add(file("a.zip"));
  ASSERT_EQ(token.size(), 64u);
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.find(std::string(64, '0')), nullptr);
  EXPECT_EQ(table.find(token.substr(0, 63)), nullptr);
  EXPECT_EQ(table.find(token + "0"), nullptr);
  std::string upper = token;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != token) {
    EXPECT_EQ(table.find(upper), nullptr);
  }
  std::string changed = token;
  changed[10] = changed[10] == 'a' ? 'b' : 'a';
  EXPECT_EQ(table.find(changed), nullptr);
  EXPECT_EQ(table.find("../../etc/passwd"), nullptr);
  EXPECT_EQ(table.find("/tmp/a.zip"), nullptr);
}

TEST(DropTokens, SystemTokensDifferAndAre256Bits) {
  DropTokenTable table;
  std::set<std::string> tokens;
  for (int i = 0; i < 200; ++i) tokens.insert(table.add(file("a.zip")));
  EXPECT_EQ(tokens.size(), 200u);
  for (const auto& t : tokens) EXPECT_TRUE(looksLikeDropToken(t));
}

TEST(DropTokens, NoRandomnessNoToken) {
  DropTokenTable table([](std::span<std::uint8_t>) { return false; });
  EXPECT_EQ(table.add(file("a.zip")), "");
  EXPECT_EQ(table.size(), 0u);
}

TEST(DropTokens, RefusesARepeatedToken) {
  DropTokenTable table([](std::span<std::uint8_t> out) {
    for (auto& b : out) b = 7;
    return true;
  });
  EXPECT_FALSE(table.add(file("a.zip")).empty());
  EXPECT_EQ(table.add(file("b.zip")), "");
  EXPECT_EQ(table.size(), 1u);
}

TEST(DropTokens, KeepsTheNewestEntries) {
  DropTokenTable table;
  const std::string first = table.add(file("first.zip"));
  std::string last;
  for (std::size_t i = 0; i < DropTokenTable::MAX_ENTRIES; ++i) last = table.add(file("n.zip"));
  EXPECT_EQ(table.size(), DropTokenTable::MAX_ENTRIES);
  EXPECT_EQ(table.find(first), nullptr);
  EXPECT_NE(table.find(last), nullptr);
}

} // namespace
} // namespace charlario::host
