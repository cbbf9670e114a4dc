// WebAssembly entry points of the chat parser: a parse, in one call or in steps, lays the chat out in a few
// flat buffers that the page decodes in one go; the chat's search index lives with it.
#include <emscripten.h>
#include <emscripten/heap.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"
#include "charlario/engine_memory.h"
#include "result_block.h"

namespace {

using namespace charlario;

// Written by the page (ui/engine/parseResultLayout.ts, PARSE_REQUEST): the static_asserts below pin every offset.
struct ParseRequest {
  char* text;              ///< a block from malloc
  std::uint32_t length;    ///< its bytes to parse
  std::int32_t dateOrder;  ///< -1 the detected order, 0 DMY, 1 MDY
  std::uint32_t checkUtf8; ///< 1: the bytes may be anything (malformed UTF-8 reads as U+FFFD); 0: valid UTF-8
  std::uint32_t takeText;  ///< 1: the parse takes the block over, also when it fails; 0: it stays the caller's
};

static_assert(sizeof(void*) == 4, "the page reads pointers as 32-bit words");
static_assert(offsetof(ParseRequest, text) == 0 * 4);
static_assert(offsetof(ParseRequest, length) == 1 * 4);
static_assert(offsetof(ParseRequest, dateOrder) == 2 * 4);
static_assert(offsetof(ParseRequest, checkUtf8) == 3 * 4);
static_assert(offsetof(ParseRequest, takeText) == 4 * 4);
static_assert(sizeof(ParseRequest) == 5 * 4);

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
  ChatSearchIndex* searchIndex;     ///< the chat's search index, null until asked for
  const char* senderTexts;          ///< the senders, UTF-8, back to back
};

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
  std::unique_ptr<ChatSearchIndex> searchIndex; ///< reads `chat`, so it is destroyed first (declared last)
};

} // namespace

extern "C" {

/// Starts the parse of the chat text a ParseRequest names (see there for the text block and its owner), to be
/// taken in steps with charlario_parse_step and ended with charlario_parse_finish or charlario_parse_cancel. Null
/// when the text cannot be parsed at all (a block taken over is freed then); a parse refused for lack of memory
/// is told only at its finish, once its lines are counted.
EMSCRIPTEN_KEEPALIVE ChatParseWithinMemory* charlario_parse_start(const ParseRequest* request) {
  // Freed here when the parse would take it over but is never started.
  std::unique_ptr<char, decltype(&std::free)> owned{request->takeText != 0 ? request->text : nullptr, &std::free};
  // A length that runs past the memory is refused unread.
  if (reinterpret_cast<std::uintptr_t>(request->text) + std::uint64_t{request->length} > emscripten_get_heap_size()) {
    return nullptr;
  }
  ParseOptions options;
  if (request->dateOrder == 0) options.dateOrder = DateOrder::DMY;
  if (request->dateOrder == 1) options.dateOrder = DateOrder::MDY;
  auto* parse = new (std::nothrow)
      ChatParseWithinMemory(request->text, request->length, options, request->checkUtf8 != 0, request->takeText != 0);
  if (parse == nullptr) return nullptr;
  owned.release(); // the parse takes it over from here, also when it fails
  ++liveHandles;   // until it is finished or cancelled
  return parse;
}

/// About `budget` bytes' worth of the parse (see ChatParse::step): 1 once it is done, else 0.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_parse_step(ChatParseWithinMemory* parse, std::uint32_t budget) {
  return parse->step(budget) ? 1 : 0;
}

/// Ends a parse (its steps still to take first) and frees it. Returns a ParseResult that the page reads while
/// the chat is open and then releases with charlario_release_parse, or null when the engine could not get the
/// memory for this text.
EMSCRIPTEN_KEEPALIVE ParseResult* charlario_parse_finish(ChatParseWithinMemory* parse) {
  ParsedChat chat = parse->finish();
  delete parse;
  --liveHandles;
  if (chat.status != ParseStatus::Ok) return nullptr;
  auto* out = new (std::nothrow) ParseOutput;
  if (out == nullptr) return nullptr;
  out->chat = std::move(chat);
  // The page keeps the block's bytes and decodes each text only when it is first read, so the spans
  // handed over are byte offsets in the block (every span holds whole characters). The senders go to a
  // small block of their own: appending them to the arena could make it grow, a copy of the whole chat.
  for (const std::string& sender : out->chat.senders) {
    out->senderSpans.push_back(static_cast<std::uint32_t>(out->senderTexts.size()));
    out->senderTexts.append(sender);
    out->senderSpans.push_back(static_cast<std::uint32_t>(out->senderTexts.size()));
  }
  const ParsedChat& kept = out->chat;
  out->header = ParseResult{static_cast<std::uint32_t>(kept.messages.size()),
                            static_cast<std::uint32_t>(kept.senders.size()),
                            kept.detectedDateOrder == DateOrder::MDY ? 1u : 0u,
                            kept.dateOrderAmbiguous ? 1u : 0u,
                            kept.textArena.data(),
                            static_cast<std::uint32_t>(kept.textArena.size()),
                            kept.messages.data(),
                            out->senderSpans.data(),
                            nullptr,
                            out->senderTexts.data()};
  ++liveHandles;
  return &out->header;
}

/// Drops a parse half-way, with all it holds (the text block too, when it took it over).
EMSCRIPTEN_KEEPALIVE void charlario_parse_cancel(ChatParseWithinMemory* parse) {
  delete parse;
  --liveHandles;
}

/// Parses the chat text a ParseRequest names in one call: charlario_parse_start run to its finish.
EMSCRIPTEN_KEEPALIVE ParseResult* charlario_parse_chat(const ParseRequest* request) {
  ChatParseWithinMemory* parse = charlario_parse_start(request);
  return parse == nullptr ? nullptr : charlario_parse_finish(parse);
}

/// The search index of a parsed chat, made on the first call with nothing built yet (the charlario_search_index_*
/// calls build and search it); it reads the texts where they lie and lives as long as the parse. Null when the
/// memory for it is gone (other chats took it since the parse).
EMSCRIPTEN_KEEPALIVE ChatSearchIndex* charlario_chat_search_index(ParseResult* result) {
  auto* out = reinterpret_cast<ParseOutput*>(result);
  if (out->searchIndex == nullptr) {
    out->searchIndex = searchIndexWithinMemory(out->chat);
    out->header.searchIndex = out->searchIndex.get();
  }
  return out->searchIndex.get();
}

/// Frees a parse result and the search index made of it.
EMSCRIPTEN_KEEPALIVE void charlario_release_parse(ParseResult* result) {
  if (result == nullptr) return;
  --liveHandles;
  delete reinterpret_cast<ParseOutput*>(result);
}

/// 1 when the link pattern occurs in `length` bytes of UTF-8 at `text`.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_contains_link(const char* text, std::uint32_t length) {
  return containsLink(std::string_view{text, length}) ? 1 : 0;
}

/// Parsed chats and search indexes the page holds now (each released or freed exactly once brings it down).
EMSCRIPTEN_KEEPALIVE std::uint32_t charlario_live_handles() {
  return liveHandles;
}

} // extern "C"
