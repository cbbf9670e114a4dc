// DropTokenTable: tokens from the random source, exact lookup only, bounded by whole drops.
#include "drop_tokens.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace charlario::host {
namespace {

/// A predictable source: each call fills with one counter value.
RandomFill counting() {
  // Held in a shared_ptr so every copy of the returned function advances one counter. The first
  // call fills every byte with 1, the second with 2.
  auto counter = std::make_shared<std::uint8_t>(0);
  return [counter](std::span<std::uint8_t> out) {
    ++*counter;
    for (auto& b : out) b = *counter;
    return true;
  };
}

// Path under /tmp, size 3, zip type; the table stores the entry without touching the file.
DroppedFile file(const char* name) {
  return {std::string("/tmp/") + name, name, 3, "application/zip"};
}

// The first fill writes 32 bytes of 0x01, so the token is "01" repeated 32 times: 64 lowercase hex
// characters, one pair per random byte.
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

// The default constructor uses the system's random source. Lookup is exact: empty, all-zero, one
// character short, one extra, uppercased, one character changed, and path-like texts all find
// nothing.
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
  // The uppercase check is skipped when the token happens to have no letters, since it would then
  // equal the token.
  if (upper != token) {
    EXPECT_EQ(table.find(upper), nullptr);
  }
  std::string changed = token;
  // Position 10 is set to 'a', or to 'b' when it already holds 'a', so the text always differs in
  // exactly one place.
  changed[10] = changed[10] == 'a' ? 'b' : 'a';
  EXPECT_EQ(table.find(changed), nullptr);
  EXPECT_EQ(table.find("../../etc/passwd"), nullptr);
  EXPECT_EQ(table.find("/tmp/a.zip"), nullptr);
}

// 200 tokens from the system source are all distinct and all pass looksLikeDropToken.
TEST(DropTokens, SystemTokensDifferAndAre256Bits) {
  DropTokenTable table;
  std::set<std::string> tokens;
  for (int i = 0; i < 200; ++i) tokens.insert(table.add(file("a.zip")));
  EXPECT_EQ(tokens.size(), 200u);
  for (const auto& t : tokens) EXPECT_TRUE(looksLikeDropToken(t));
}

// A failed fill gives an empty token and stores nothing.
TEST(DropTokens, NoRandomnessNoToken) {
  DropTokenTable table([](std::span<std::uint8_t>) { return false; });
  EXPECT_EQ(table.add(file("a.zip")), "");
  EXPECT_EQ(table.size(), 0u);
}

// A constant fill produces the same token twice. The second add returns "" and the first entry
// stays the only one.
TEST(DropTokens, RefusesARepeatedToken) {
  DropTokenTable table([](std::span<std::uint8_t> out) {
    for (auto& b : out) b = 7;
    return true;
  });
  EXPECT_FALSE(table.add(file("a.zip")).empty());
  EXPECT_EQ(table.add(file("b.zip")), "");
  EXPECT_EQ(table.size(), 1u);
}

TEST(DropTokens, KeepsEveryFileOfALargeDropUntilItIsRead) {
  // A drop bigger than the whole budget: its first file must still be readable after its last was added.
  DropTokenTable table;
  // The files that follow belong to one drop.
  table.beginDrop();
  const DroppedFile big{"/home/ana/" + std::string(1000, 'x') + ".zip", "x.zip", 3, "application/zip"};
  // The entry size depends on the long path. count is 100 entries more than MAX_BYTES can hold,
  // yet every entry of the current drop must still be stored and found.
  const std::size_t count = DropTokenTable::MAX_BYTES / DropTokenTable::entryBytes(big) + 100;
  ASSERT_GT(count, 1024u);
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < count; ++i) tokens.push_back(table.add(big));
  EXPECT_EQ(table.size(), count);
  for (const auto& t : tokens) ASSERT_NE(table.find(t), nullptr);
}

TEST(DropTokens, ForgetsWholeOlderDropsOldestFirst) {
  DropTokenTable table;
  const DroppedFile big{"/home/ana/" + std::string(4000, 'y') + ".zip", "y.zip", 3, "application/zip"};
  // Each drop takes half the budget, so two fit. The third pushes the total over, and the whole
  // first drop is forgotten while the second stays intact, bringing bytes() back within MAX_BYTES.
  const std::size_t perDrop = DropTokenTable::MAX_BYTES / DropTokenTable::entryBytes(big) / 2;
  auto drop = [&] {
    table.beginDrop();
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < perDrop; ++i) tokens.push_back(table.add(big));
    return tokens;
  };
  const auto first = drop();
  const auto second = drop();
  EXPECT_EQ(table.size(), 2 * perDrop); // two halves of the budget fit
  const auto third = drop();
  // The first drop goes whole; the second and the newest stay whole.
  for (const auto& t : first) EXPECT_EQ(table.find(t), nullptr);
  for (const auto& t : second) EXPECT_NE(table.find(t), nullptr);
  for (const auto& t : third) EXPECT_NE(table.find(t), nullptr);
  EXPECT_LE(table.bytes(), DropTokenTable::MAX_BYTES);
}

} // namespace
} // namespace charlario::host
