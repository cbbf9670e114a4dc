// The parser's entry for text already known to be valid UTF-8 (what the page's encoder produces).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "charlario/chat_parser.h"

namespace charlario::detail {

/// `parseChatText` without the UTF-8 check: `text` must be valid UTF-8. The arena of the result is valid
/// UTF-8 as a whole, not only within the messages' spans.
ParsedChat parseValidChatText(std::string_view text, const ParseOptions& options) noexcept;

/// `parseChatTextInPlace`, and with `validate` false `parseValidChatText` in place. `maxEntries`, when
/// given, is how many entries the text can hold at most (see `maxEntries`): the lists of messages are
/// reserved for exactly that many; else for an estimate from the text's start.
ParsedChat parseInPlace(char* block, std::size_t length, const ParseOptions& options, bool validate,
                        std::optional<std::size_t> maxEntries) noexcept;

/// The parse of `text`, left as it is, into a fresh block of its length, with the lists reserved as for
/// `parseInPlace`: what `parseChatText` and `parseValidChatText` do.
ParsedChat parseApart(std::string_view text, const ParseOptions& options, bool validate,
                      std::optional<std::size_t> maxEntries) noexcept;

/// `parseApart` a step at a time (see `ChatParse`).
ChatParse startApart(std::string_view text, const ParseOptions& options, bool validate,
                     std::optional<std::size_t> maxEntries) noexcept;

/// How many entries `text` can hold at most: the lines that start with "[", a digit or a byte of 0x80 or
/// more (an invisible mark may come before a header), which every header line does. One pass over the
/// line ends.
std::size_t maxEntries(std::string_view text) noexcept;

/// The lines counted by `maxEntries` that start after a line feed at offsets `from` to `to` (excluded) of
/// `text`, and the text's first line in the piece that holds its first byte: a whole text's count, in pieces.
std::size_t entryLinesIn(std::string_view text, std::size_t from, std::size_t to) noexcept;

/// A result with no messages and the given status.
ParsedChat refusedChat(ParseStatus status) noexcept;

} // namespace charlario::detail
