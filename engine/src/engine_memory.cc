// Peak memory asked for before work the engine cannot undo half-way.
#include "charlario/engine_memory.h"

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

ParsedChat parseChatWithinMemory(char* text, std::size_t length, const ParseOptions& options, bool checkUtf8,
                                 bool takeText, std::uint64_t limit) noexcept {
  // Per line that can open an entry, its message (which holds what its header says until the dates are read).
  const std::size_t entries = detail::maxEntries({text, length});
  const std::uint64_t peak = (takeText ? 0 : std::uint64_t{length}) + std::uint64_t{entries} * sizeof(Message);
  if (!reserveMemory(peak, limit)) {
    if (takeText) std::free(text);
    return detail::refusedChat(ParseStatus::OutOfMemory);
  }
  return takeText ? detail::parseInPlace(text, length, options, checkUtf8, entries)
                  : detail::parseApart({text, length}, options, checkUtf8, entries);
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
