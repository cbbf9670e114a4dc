// The parser's entry for text already known to be valid UTF-8 (what the page's encoder produces).
#pragma once

#include <cstddef>
#include <string_view>

#include "charlario/chat_parser.h"

namespace charlario::detail {

/// `parseChatText` without the UTF-8 check: `text` must be valid UTF-8. The arena of the result is valid
/// UTF-8 as a whole, not only within the messages' spans.
ParsedChat parseValidChatText(std::string_view text, const ParseOptions& options) noexcept;

/// `parseChatTextInPlace`, and with `validate` false `parseValidChatText` in place. `entries`, when not 0,
/// is how many entries the text can hold at most (the lists of messages are reserved for that many; 0
/// estimates it from the text's start).
ParsedChat parseInPlace(char* block, std::size_t length, const ParseOptions& options, bool validate,
                        std::size_t entries) noexcept;

/// A result with no messages and the given status.
ParsedChat refusedChat(ParseStatus status) noexcept;

} // namespace charlario::detail
