// WebAssembly entry points of the chat parser: one call parses a whole chat and lays the result out in
// a few flat buffers that the page decodes in one go.
#include <emscripten.h>
#include <emscripten/heap.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "charlario/chat_parser.h"
#include "detail/parse_valid.h"
#include "search_exports.h"

namespace {

using namespace charlario;

// Read by ui/engine/parseResultLayout.ts, word by word: the static_asserts below pin every offset there.
struct ParseResult {
  std::uint32_t messageCount;
  std::uint32_t senderCount;
  std::uint32_t detectedOrder;      ///< 0 DMY, 1 MDY
  std::uint32_t ambiguous;          ///< 0 or 1
  const char* texts;                ///< every message text and attachment name, UTF-8, in one valid block
  std::uint32_t textsBytes;         ///< its length in bytes
  const Message* messages;          ///< the parser's records, read in place (layout pinned below)
  const std::uint32_t* senderSpans; ///< per sender: start, end (byte offsets in `senderTexts`)
  std::uint32_t searchIndex;        ///< handle of the chat's search index, 0 when none was asked for
  const char* senderTexts;          ///< the senders, UTF-8, back to back
};

static_assert(sizeof(void*) == 4, "the page reads pointers as 32-bit words");
static_assert(offsetof(ParseResult, messageCount) == 0 * 4);
static_assert(offsetof(ParseResult, senderCount) == 1 * 4);
static_assert(offsetof(ParseResult, detectedOrder) == 2 * 4);
static_assert(offsetof(ParseResult, ambiguous) == 3 * 4);
static_assert(offsetof(ParseResult, texts) == 4 * 4);
static_assert(offsetof(ParseResult, textsBytes) == 5 * 4);
static_assert(offsetof(ParseResult, messages) == 6 * 4);
static_assert(offsetof(ParseResult, senderSpans) == 7 * 4);
static_assert(offsetof(ParseResult, searchIndex) == 8 * 4);
static_assert(offsetof(ParseResult, senderTexts) == 9 * 4);
static_assert(sizeof(ParseResult) == 10 * 4);

// The page reads each message record where the parser left it (a copy in another layout would cost a
// second set of per-message columns at the peak of an import): the bytes it reads are pinned here.
static_assert(sizeof(Message) == 32);
static_assert(offsetof(Message, type) == 0 && sizeof(MessageType) == 1);
static_assert(offsetof(Message, hasAttachment) == 1 && sizeof(bool) == 1);
static_assert(offsetof(Message, senderIndex) == 4);
static_assert(offsetof(Message, timestamp) == 8);
static_assert(offsetof(Message, text) == 16 && offsetof(TextSpan, offset) == 0 && offsetof(TextSpan, length) == 4);
static_assert(offsetof(Message, attachmentFileName) == 24);

struct ParseOutput {
  ParseResult header{};
  ParsedChat chat; ///< its arena is the text block, its messages the records the page reads
  std::string senderTexts;
  std::vector<std::uint32_t> senderSpans;
};

// The engine is built without exceptions, so a failed allocation inside the parse would abort the whole
// module. Before parsing, the memory the parse can need at its peak is asked for once and given back: the
// heap has then grown far enough (it never shrinks), or the call is refused while nothing has happened.
// The text block is the arena (a parse in place), or a copy of the caller's; per line that can open an
// entry, its message (which holds what its header says until the dates are read). The larger block that repairing
// malformed UTF-8 takes is asked for when it is needed, and its lack refuses the parse then. Senders are
// few and small in any real chat and are not counted (the heap still grows for more, up to its limit).
constexpr std::uint64_t PEAK_BYTES_PER_ENTRY = sizeof(Message);
constexpr std::uint64_t MAX_BLOCK = 0xffff'fff0u;

/// True when `need` bytes can be had in one block (the heap has then grown that far).
bool reserve(std::uint64_t need) {
  if (need > MAX_BLOCK) return false;
  // Through a volatile, or the compiler may drop a malloc whose block is only freed, and the check with it.
  static void* volatile probe;
  probe = std::malloc(static_cast<std::size_t>(need));
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

/// How many entries `text` can hold, with the memory for parsing that many reserved; nothing when the
/// memory cannot hold them (or the text: a length that runs past the memory is refused unread).
std::optional<std::size_t> reservePeak(std::string_view text, bool copy) {
  if (reinterpret_cast<std::uintptr_t>(text.data()) + std::uint64_t{text.size()} > emscripten_get_heap_size()) {
    return std::nullopt;
  }
  const std::size_t entries = detail::maxEntries(text);
  if (!reserve((copy ? std::uint64_t{text.size()} : 0) + entries * PEAK_BYTES_PER_ENTRY)) return std::nullopt;
  return entries;
}

} // namespace

extern "C" {

/// Parses `length` bytes of UTF-8 at `text`, a block from malloc. With `takeInput` this call takes the block
/// over, also when it fails: the parse writes the texts over it, and it becomes the result's text block (any
/// room past `length` is given back; none is needed). Without it the caller keeps it, unchanged, and the parse
/// reads it into a block of its own. `order` is -1 for the detected order, 0 for DMY, 1 for MDY.
/// With `checkUtf8` the bytes may be anything (as read from an archive: malformed UTF-8 reads as U+FFFD);
/// without it they must be valid UTF-8 (as the page's encoder writes it). `searchIndex` 1 builds the chat's
/// search index in this call, 2 leaves it to a later charlario_build_search_index on the same result (so a
/// long chat is shown first), 0 builds none; either way the texts never cross the boundary for it.
/// Returns a ParseResult to read and then release with charlario_release_parse, which the page may keep to
/// read the texts from while the chat is open (the index lives on until the page disposes of it too), or
/// null when the engine cannot get the memory for this text.
EMSCRIPTEN_KEEPALIVE ParseResult* charlario_parse_chat(const char* text, std::uint32_t length, std::int32_t order,
                                                       std::int32_t searchIndex, std::int32_t checkUtf8,
                                                       std::int32_t takeInput) {
  ParseOptions options;
  if (order == 0) options.dateOrder = DateOrder::DMY;
  if (order == 1) options.dateOrder = DateOrder::MDY;
  // Freed here unless the parse takes it over.
  std::unique_ptr<char, decltype(&std::free)> owned{takeInput != 0 ? const_cast<char*>(text) : nullptr, &std::free};
  const std::optional<std::size_t> entries = reservePeak({text, length}, takeInput == 0);
  if (!entries) return nullptr;

  auto* out = new (std::nothrow) ParseOutput;
  if (out == nullptr) return nullptr;
  ParsedChat& chat = out->chat;
  chat = takeInput != 0 ? detail::parseInPlace(owned.release(), length, options, checkUtf8 != 0, entries)
                        : detail::parseApart({text, length}, options, checkUtf8 != 0, entries);
  if (chat.status != ParseStatus::Ok) {
    delete out;
    return nullptr;
  }
  const std::uint32_t searchIndexHandle =
      searchIndex == 1 && reserve(searchIndexBytesToBuild(chat)) ? searchIndexBuildFromChat(chat) : 0u;

  // The page keeps the block's bytes and decodes each text only when it is first read, so the spans
  // handed over are byte offsets in the block (every span holds whole characters). The senders go to a
  // small block of their own: appending them to the arena could make it grow, a copy of the whole chat.
  for (const std::string& sender : chat.senders) {
    out->senderSpans.push_back(static_cast<std::uint32_t>(out->senderTexts.size()));
    out->senderTexts.append(sender);
    out->senderSpans.push_back(static_cast<std::uint32_t>(out->senderTexts.size()));
  }
  const std::size_t messageCount = chat.messages.size();
  out->header = ParseResult{static_cast<std::uint32_t>(messageCount),
                            static_cast<std::uint32_t>(chat.senders.size()),
                            chat.detectedDateOrder == DateOrder::MDY ? 1u : 0u,
                            chat.dateOrderAmbiguous ? 1u : 0u,
                            chat.textArena.data(),
                            static_cast<std::uint32_t>(chat.textArena.size()),
                            chat.messages.data(),
                            out->senderSpans.data(),
                            searchIndexHandle,
                            out->senderTexts.data()};
  return &out->header;
}

/// Builds the search index of a result parsed with `searchIndex` 2 and returns its handle; 0 when it was
/// built already, or when the memory for it is gone (other chats took it since the parse).
EMSCRIPTEN_KEEPALIVE std::uint32_t charlario_build_search_index(ParseResult* result) {
  auto* out = reinterpret_cast<ParseOutput*>(result);
  if (out->header.searchIndex != 0) return 0;
  // The index reads the texts in place and copies only those whose normal form differs; what it will take
  // is asked for once first, as at the parse.
  if (!reserve(searchIndexBytesToBuild(out->chat))) return 0;
  out->header.searchIndex = searchIndexBuildFromChat(out->chat);
  return out->header.searchIndex;
}

EMSCRIPTEN_KEEPALIVE void charlario_release_parse(ParseResult* result) {
  delete reinterpret_cast<ParseOutput*>(result);
}

/// 1 when the link pattern occurs in `length` bytes of UTF-8 at `text`.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_contains_link(const char* text, std::uint32_t length) {
  return containsLink(std::string_view{text, length}) ? 1 : 0;
}

} // extern "C"
