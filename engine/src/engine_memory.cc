// Peak memory asked for before work the engine cannot undo half-way.
#include "charlario/engine_memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "detail/parse_valid.h"

namespace charlario {

bool reserveMemory(std::uint64_t bytes, std::uint64_t limit) noexcept {
  if (bytes > limit || bytes > MAX_BLOCK_BYTES) return false;
  // Through a volatile, or the compiler may drop a malloc whose block is only freed, and the check with it.
  static void* volatile probe;
  probe = std::malloc(static_cast<std::size_t>(bytes));
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

ChatParseWithinMemory::ChatParseWithinMemory(char* text, std::size_t length, const ParseOptions& options,
                                             bool checkUtf8, bool takeText, std::uint64_t limit) noexcept
    : text_(text), length_(length), options_(options), checkUtf8_(checkUtf8), takeText_(takeText), limit_(limit) {}

ChatParseWithinMemory::~ChatParseWithinMemory() {
  if (!parse_ && takeText_) std::free(text_);
}

bool ChatParseWithinMemory::step(std::size_t budget) noexcept {
  if (parse_) return parse_->step(budget);
  // Counting a line is a fraction of reading it: a counting step takes more of the text.
  const std::size_t piece = budget > SIZE_MAX / COUNT_SPEEDUP ? SIZE_MAX : budget * COUNT_SPEEDUP;
  const std::size_t to = piece > length_ - counted_ ? length_ : counted_ + piece;
  // Per line that can open an entry, its message (which holds what its header says until the dates are read).
  entries_ += detail::entryLinesIn({text_, length_}, counted_, to);
  counted_ = to;
  if (counted_ < length_) return false;
  const std::uint64_t peak = (takeText_ ? 0 : std::uint64_t{length_}) + std::uint64_t{entries_} * sizeof(Message);
  if (!reserveMemory(peak, limit_)) {
    if (takeText_) std::free(text_);
    parse_ = ChatParse::refused(ParseStatus::OutOfMemory);
    return true;
  }
  parse_ = takeText_ ? detail::startParse(TextArena{text_, length_}, {text_, length_}, options_, checkUtf8_, entries_)
                     : detail::startApart({text_, length_}, options_, checkUtf8_, entries_);
  return false;
}

ParsedChat ChatParseWithinMemory::finish() noexcept {
  while (!step(SIZE_MAX)) {
  }
  return parse_->finish();
}

ParsedChat parseChatWithinMemory(char* text, std::size_t length, const ParseOptions& options, bool checkUtf8,
                                 bool takeText, std::uint64_t limit) noexcept {
  return ChatParseWithinMemory(text, length, options, checkUtf8, takeText, limit).finish();
}

std::unique_ptr<ChatSearchIndex> searchIndexWithinMemory(const ParsedChat& chat, std::uint64_t limit) noexcept {
  // The index with its list of pieces; the pieces themselves come step by step.
  const std::size_t pieces = chat.messages.size() / ChatSearchIndex::PIECE_MESSAGES + 1;
  if (!reserveMemory(sizeof(ChatSearchIndex) + pieces * sizeof(SearchIndex), limit)) return nullptr;
  return std::unique_ptr<ChatSearchIndex>(new (std::nothrow) ChatSearchIndex(chat));
}

bool buildStepWithinMemory(ChatSearchIndex& index, std::uint64_t limit) {
  if (index.complete() || !reserveMemory(index.nextStepBytes(), limit)) return false;
  index.buildStep();
  return true;
}

bool searchableWithinMemory(ChatSearchIndex& index, std::uint64_t limit) {
  while (!index.searchable()) {
    if (!buildStepWithinMemory(index, limit)) return false;
  }
  return true;
}

} // namespace charlario
