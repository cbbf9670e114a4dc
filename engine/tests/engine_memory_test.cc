// Work that asks for its peak memory first: refused whole when the memory is not there, the same as the plain
// call when it is.
#include "charlario/engine_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace charlario {
namespace {

constexpr std::string_view CHAT =
    "03/08/21, 12:30 - Ana: zanahoria\n"
    "03/08/21, 12:31 - Juan Pérez: Mañana llevo el carbón\n"
    "03/08/21, 12:32 - Ana: IMG-0001.jpg (archivo adjunto)\n"
    "03/08/21, 12:33 - Juan Pérez: \xFF chau\n"; // one malformed byte

char* mallocCopy(std::string_view text) {
  auto* block = static_cast<char*>(std::malloc(text.size()));
  std::memcpy(block, text.data(), text.size());
  return block;
}

std::vector<std::string> textsOf(const ParsedChat& chat) {
  std::vector<std::string> texts;
  for (const Message& m : chat.messages) texts.emplace_back(chat.textOf(m));
  return texts;
}

TEST(EngineMemory, ReservesWhatOneBlockCanHold) {
  const struct {
    std::uint64_t bytes;
    std::uint64_t limit;
    bool fits;
  } cases[] = {
      {0, MAX_BLOCK_BYTES, true},
      {1 << 20, MAX_BLOCK_BYTES, true},
      {1 << 20, (1 << 20) - 1, false},          // over the caller's limit
      {MAX_BLOCK_BYTES + 1, UINT64_MAX, false}, // over what crosses the boundary, whatever the limit
  };
  for (const auto& c : cases) EXPECT_EQ(reserveMemory(c.bytes, c.limit), c.fits) << c.bytes << " of " << c.limit;
}

TEST(EngineMemory, ParsesAsThePlainParseWhenTheMemoryIsThere) {
  const ParsedChat expected = parseChatText(CHAT);
  ASSERT_EQ(expected.messages.size(), 4u);
  for (const bool take : {false, true}) {
    char* block = mallocCopy(CHAT);
    const ParsedChat chat = parseChatWithinMemory(block, CHAT.size(), {}, true, take);
    EXPECT_EQ(chat.status, ParseStatus::Ok);
    EXPECT_EQ(textsOf(chat), textsOf(expected)) << "take " << take;
    EXPECT_EQ(chat.senders, expected.senders);
    if (!take) {
      EXPECT_EQ(std::string_view(block, CHAT.size()), CHAT); // left as it was
      std::free(block);
    }
  }
}

TEST(EngineMemory, RefusesAParseWholeWhenItsPeakDoesNotFit) {
  // Four entries of 32 bytes each, and the copy of the text when it is not taken over.
  const std::uint64_t records = 4 * sizeof(Message);
  for (const bool take : {false, true}) {
    const std::uint64_t peak = records + (take ? 0 : CHAT.size());
    char* fitting = mallocCopy(CHAT);
    EXPECT_EQ(parseChatWithinMemory(fitting, CHAT.size(), {}, true, take, peak).status, ParseStatus::Ok);
    if (!take) std::free(fitting);
    char* block = mallocCopy(CHAT);
    const ParsedChat chat = parseChatWithinMemory(block, CHAT.size(), {}, true, take, peak - 1);
    EXPECT_EQ(chat.status, ParseStatus::OutOfMemory) << "take " << take;
    EXPECT_TRUE(chat.messages.empty());
    // A block taken over is freed with the refusal (the sanitizer build checks for the leak); else it stays.
    if (!take) {
      EXPECT_EQ(std::string_view(block, CHAT.size()), CHAT);
      std::free(block);
    }
  }
}

TEST(EngineMemory, ParsesInStepsAsInOneCall) {
  const std::uint64_t records = 4 * sizeof(Message);
  for (const bool take : {false, true}) {
    for (const std::uint64_t limit : {MAX_BLOCK_BYTES, records - 1}) {
      char* one = mallocCopy(CHAT);
      const ParsedChat expected = parseChatWithinMemory(one, CHAT.size(), {}, true, take, limit);
      char* block = mallocCopy(CHAT);
      ParsedChat chat;
      {
        ChatParseWithinMemory parse(block, CHAT.size(), {}, true, take, limit);
        std::size_t steps = 1;
        while (!parse.step(2)) ++steps;
        EXPECT_GT(steps, 4u) << "take " << take; // the count and the parse a few bytes at a time
        chat = parse.finish();
      }
      EXPECT_EQ(chat.status, expected.status) << "take " << take << ", limit " << limit;
      EXPECT_EQ(textsOf(chat), textsOf(expected));
      EXPECT_EQ(chat.senders, expected.senders);
      if (!take) {
        EXPECT_EQ(std::string_view(block, CHAT.size()), CHAT);
        std::free(one);
        std::free(block);
      }
    }
    // Dropped while counting, and while parsing: a block taken over is freed (the sanitizer build checks).
    for (const std::size_t steps : {1, 3}) {
      char* block = mallocCopy(CHAT);
      {
        ChatParseWithinMemory parse(block, CHAT.size(), {}, true, take);
        for (std::size_t i = 0; i < steps; ++i) EXPECT_FALSE(parse.step(1));
      }
      if (!take) std::free(block);
    }
  }
}

TEST(EngineMemory, BuildsAnIndexOnlyAStepAtATimeThatFits) {
  const ParsedChat chat = parseChatText(CHAT);
  EXPECT_EQ(searchIndexWithinMemory(chat, 0), nullptr);
  const std::unique_ptr<ChatSearchIndex> index = searchIndexWithinMemory(chat);
  ASSERT_NE(index, nullptr);
  // No room for the first step: nothing is built, and a search finds the memory short.
  EXPECT_FALSE(buildStepWithinMemory(*index, 0));
  EXPECT_FALSE(searchableWithinMemory(*index, 0));
  EXPECT_FALSE(index->searchable());
  ASSERT_TRUE(searchableWithinMemory(*index));
  std::vector<std::uint32_t> found;
  index->find("zanahoria", found);
  EXPECT_EQ(found, std::vector<std::uint32_t>{0});
  while (buildStepWithinMemory(*index)) {
  }
  EXPECT_TRUE(index->complete());
  found.clear();
  EXPECT_EQ(index->hits("juan perez", 1, found), 2u);
  EXPECT_EQ(found, std::vector<std::uint32_t>{1});
}

} // namespace
} // namespace charlario
