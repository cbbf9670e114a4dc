// Work that must not fail half-way asks for the memory of its peak first. The engine is built without exceptions,
// so an allocation failing inside a parse or an index step would end the program (in the page, the whole module);
// asked for up front, a lack refuses the work while nothing has happened yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"

namespace charlario {

/// Largest block asked for at once, in bytes: sizes cross the WebAssembly boundary as unsigned 32-bit numbers.
inline constexpr std::uint64_t MAX_BLOCK_BYTES = 0xffff'fff0u;

/// Whether `bytes` can be had in one block no larger than `limit`: a block of that size is taken and given back.
/// On a heap that grows and never shrinks (WebAssembly's) the room is then there for the work that follows;
/// natively it tells what the allocator would give. `limit` is for tests that refuse on purpose.
bool reserveMemory(std::uint64_t bytes, std::uint64_t limit = MAX_BLOCK_BYTES) noexcept;

/// The parse of the `length` bytes at `text`, the memory of its peak asked for first: a record per line that
/// can open an entry, and a copy of the text unless it is taken over. With `checkUtf8` the bytes may be anything
/// (malformed UTF-8 reads as U+FFFD); without it they must be valid UTF-8. With `takeText` the block (from
/// malloc) is this call's, also when it fails: it is parsed in place and becomes the arena; without it the
/// block stays the caller's, unchanged. Status `OutOfMemory` with nothing parsed when the memory cannot be had.
/// The larger block that repairing malformed UTF-8 takes is asked for when it is needed (its lack refuses the
/// parse then); senders are few and small in any real chat and are not counted.
ParsedChat parseChatWithinMemory(char* text, std::size_t length, const ParseOptions& options, bool checkUtf8,
                                 bool takeText, std::uint64_t limit = MAX_BLOCK_BYTES) noexcept;

/// `parseChatWithinMemory` a step at a time (see `ChatParse`), for a page that keeps drawing through a long
/// chat: the first steps count the lines that can open an entry, then the memory of the peak is asked for (its
/// lack ends the parse, OutOfMemory), then the parse's own steps follow. Dropped half-way, it frees the text
/// it was to take over and whatever the parse holds.
class ChatParseWithinMemory {
 public:
  ChatParseWithinMemory(char* text, std::size_t length, const ParseOptions& options, bool checkUtf8, bool takeText,
                        std::uint64_t limit = MAX_BLOCK_BYTES) noexcept;
  ChatParseWithinMemory(const ChatParseWithinMemory&) = delete;
  ChatParseWithinMemory& operator=(const ChatParseWithinMemory&) = delete;
  ~ChatParseWithinMemory();

  /// About `budget` bytes' worth of work (see `ChatParse::step`); true once the parse is done or refused.
  bool step(std::size_t budget) noexcept;
  /// The chat, after the steps still to take (see `parseChatWithinMemory`).
  ParsedChat finish() noexcept;

 private:
  /// How many times more of the text a counting step takes than a parse step of the same budget.
  static constexpr std::size_t COUNT_SPEEDUP = 8;

  char* text_;
  std::size_t length_;
  ParseOptions options_;
  bool checkUtf8_;
  bool takeText_;
  std::uint64_t limit_;
  std::size_t counted_ = 0; ///< bytes of the text whose lines are counted
  std::size_t entries_ = 0; ///< the lines among them that can open an entry
  std::optional<ChatParse> parse_;
};

/// A search index of `chat` with nothing built yet (see `ChatSearchIndex`: `chat` must outlive it, unmoved),
/// or null when the memory for it cannot be had.
std::unique_ptr<ChatSearchIndex> searchIndexWithinMemory(const ParsedChat& chat,
                                                         std::uint64_t limit = MAX_BLOCK_BYTES) noexcept;

/// One step of `index`'s build, taken only when the memory it allocates can be had: false, nothing done, when not.
bool buildStepWithinMemory(ChatSearchIndex& index, std::uint64_t limit = MAX_BLOCK_BYTES);

/// Builds what a search of `index` needs that is not built yet (a search before the postings scans the pieces
/// without them); false when the memory ran out on the way (the steps taken stay).
bool searchableWithinMemory(ChatSearchIndex& index, std::uint64_t limit = MAX_BLOCK_BYTES);

} // namespace charlario
