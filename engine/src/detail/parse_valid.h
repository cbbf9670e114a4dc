// The parser's entry for text already known to be valid UTF-8 (what the page's encoder produces).
#pragma once

#include <string_view>

#include "charlario/chat_parser.h"

namespace charlario::detail {

/// `parseChatText` without the UTF-8 check: `text` must be valid UTF-8. The arena of the result is valid
/// UTF-8 as a whole, not only within the messages' spans.
ParsedChat parseValidChatText(std::string_view text, const ParseOptions& options);

/// A result with no messages and the given status.
ParsedChat refusedChat(ParseStatus status) noexcept;

} // namespace charlario::detail
