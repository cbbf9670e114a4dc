// WebAssembly entry points of the chat parser: one call parses a whole chat and lays the result out in
// a few flat buffers that the page decodes in one go.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "charlario/chat_parser.h"
#include "detail/parse_valid.h"
#include "detail/utf8.h"
#include "search_exports.h"

namespace {

using namespace charlario;

// Read by ui/engine/parseChatText.ts: keep the two in step.
struct ParseResult {
  std::uint32_t messageCount;
  std::uint32_t senderCount;
  std::uint32_t detectedOrder;      ///< 0 DMY, 1 MDY
  std::uint32_t ambiguous;          ///< 0 or 1
  const char* texts;                ///< every text and sender, UTF-8, in one valid block
  std::uint32_t textsBytes;         ///< its length in bytes
  const std::int32_t* fields;       ///< per message: type, sender index or -1, text start, text end,
                                    ///< attachment start or -1, attachment end (UTF-16 units of the block)
  const double* timestamps;         ///< per message: milliseconds since the epoch
  const std::uint32_t* senderSpans; ///< per sender: start, end (UTF-16 units of the block)
  std::uint32_t searchIndex;        ///< handle of the chat's search index, 0 when none was asked for
};

struct ParseOutput {
  ParseResult header{};
  ParsedChat chat; ///< its arena, with the senders appended, is the text block
  std::vector<std::int32_t> fields;
  std::vector<double> timestamps;
  std::vector<std::uint32_t> senderSpans;
};

} // namespace

extern "C" {

/// Parses `length` bytes of UTF-8 at `text` (valid UTF-8, as the page's encoder writes it); `order` is
/// -1 for the detected order, 0 for DMY, 1 for MDY. With `withSearchIndex` the chat's search index is
/// built while its texts are still here, which spares sending every text back in later. Returns a
/// ParseResult to read and then release with charlario_release_parse (the index lives on until the page
/// disposes of it).
EMSCRIPTEN_KEEPALIVE ParseResult* charlario_parse_chat(const char* text, std::uint32_t length, std::int32_t order,
                                                       std::int32_t withSearchIndex) {
  ParseOptions options;
  if (order == 0) options.dateOrder = DateOrder::DMY;
  if (order == 1) options.dateOrder = DateOrder::MDY;

  auto* out = new ParseOutput;
  ParsedChat& chat = out->chat;
  chat = detail::parseValidChatText(std::string_view{text, length}, options);
  const std::uint32_t searchIndex = withSearchIndex != 0 ? searchIndexBuildFromChat(chat) : 0u;

  // The page decodes the arena once and slices every text out of it, so the positions handed over are
  // UTF-16 positions in that block: texts first (they lie in message order), then attachment names (the
  // arena's tail, in message order), then the senders appended after them.
  const std::size_t textEnd = chat.textArena.size();
  std::vector<std::size_t> senderStarts;
  for (const std::string& sender : chat.senders) {
    senderStarts.push_back(chat.textArena.size());
    chat.textArena.append(sender);
  }
  detail::Utf16Cursor positions{chat.textArena};
  out->fields.resize(chat.messages.size() * 6);
  out->timestamps.resize(chat.messages.size());
  for (std::size_t i = 0; i < chat.messages.size(); ++i) {
    const Message& m = chat.messages[i];
    std::int32_t* f = &out->fields[i * 6];
    f[0] = static_cast<std::int32_t>(m.type);
    f[1] = m.senderIndex == NO_SENDER ? -1 : static_cast<std::int32_t>(m.senderIndex);
    f[2] = static_cast<std::int32_t>(positions.at(m.text.offset));
    f[3] = static_cast<std::int32_t>(positions.at(m.text.offset + m.text.length));
    out->timestamps[i] = static_cast<double>(m.timestamp) * 1000.0;
  }
  for (std::size_t i = 0; i < chat.messages.size(); ++i) {
    const Message& m = chat.messages[i];
    std::int32_t* f = &out->fields[i * 6];
    if (!m.hasAttachment) {
      f[4] = f[5] = -1;
      continue;
    }
    f[4] = static_cast<std::int32_t>(positions.at(m.attachmentFileName.offset));
    f[5] = static_cast<std::int32_t>(positions.at(m.attachmentFileName.offset + m.attachmentFileName.length));
  }
  positions.at(textEnd);
  for (std::size_t s = 0; s < chat.senders.size(); ++s) {
    out->senderSpans.push_back(positions.at(senderStarts[s]));
    out->senderSpans.push_back(positions.at(senderStarts[s] + chat.senders[s].size()));
  }
  out->header = ParseResult{static_cast<std::uint32_t>(chat.messages.size()),
                            static_cast<std::uint32_t>(chat.senders.size()),
                            chat.detectedDateOrder == DateOrder::MDY ? 1u : 0u,
                            chat.dateOrderAmbiguous ? 1u : 0u,
                            chat.textArena.data(),
                            static_cast<std::uint32_t>(chat.textArena.size()),
                            out->fields.data(),
                            out->timestamps.data(),
                            out->senderSpans.data(),
                            searchIndex};
  return &out->header;
}

EMSCRIPTEN_KEEPALIVE void charlario_release_parse(ParseResult* result) {
  // The header is the first member, so its address is the output's.
  delete reinterpret_cast<ParseOutput*>(result);
}

/// 1 when the link pattern occurs in `length` bytes of UTF-8 at `text`.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_contains_link(const char* text, std::uint32_t length) {
  return containsLink(std::string_view{text, length}) ? 1 : 0;
}

} // extern "C"
