// Attachment references in message texts and the message type of an attached file.
#include <array>
#include <vector>

#include "detail/char_classes.h"
#include "detail/chat_parser_parts.h"
#include "detail/fixed_pattern.h"
#include "detail/utf8.h"

namespace charlario::detail {
namespace {

constexpr std::size_t npos = std::string_view::npos;

/// End of the white-space run that starts at `pos`.
std::size_t skipWhiteSpace(std::string_view s, std::size_t pos) noexcept {
  while (pos < s.size()) {
    const detail::Decoded d = detail::decodeUtf8(s, pos);
    if (!detail::isWhiteSpace(d.cp)) break;
    pos += d.len;
  }
  return pos;
}

/// End of the case-insensitive literal `lower` (small letters) at `pos`; npos when it is not there.
std::size_t matchLiteral(std::string_view s, std::size_t pos, std::string_view lower) noexcept {
  std::size_t k = 0;
  while (k < lower.size()) {
    if (pos >= s.size()) return npos;
    const auto wantedByte = static_cast<unsigned char>(lower[k]), byte = static_cast<unsigned char>(s[pos]);
    if ((wantedByte | byte) < 0x80) { // both ASCII, as nearly all are: no decoding
      if (detail::asciiLower(static_cast<char>(byte)) != static_cast<char>(wantedByte)) return npos;
      ++k;
      ++pos;
      continue;
    }
    const detail::Decoded want = detail::decodeUtf8(lower, k);
    const detail::Decoded got = detail::decodeUtf8(s, pos);
    if (detail::foldCase(got.cp) != want.cp) return npos;
    k += want.len;
    pos += got.len;
  }
  return pos;
}

/// Byte offset of the first occurrence of `needle` in `hay` (Knuth-Morris-Pratt, linear).
std::size_t findFirst(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return 0;
  // Most references are short: their table lives on the stack, not in an allocation per message.
  constexpr std::size_t ON_STACK = 128;
  std::uint32_t small[ON_STACK];
  std::vector<std::size_t> large;
  if (needle.size() > ON_STACK) large.resize(needle.size());
  auto fail = [&](std::size_t i) -> std::size_t { return needle.size() > ON_STACK ? large[i] : small[i]; };
  auto setFail = [&](std::size_t i, std::size_t k) {
    if (needle.size() > ON_STACK) {
      large[i] = k;
    } else {
      small[i] = static_cast<std::uint32_t>(k);
    }
  };
  setFail(0, 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = fail(k - 1);
    if (needle[i] == needle[k]) ++k;
    setFail(i, k);
  }
  for (std::size_t i = 0, k = 0; i < hay.size(); ++i) {
    while (k > 0 && hay[i] != needle[k]) k = fail(k - 1);
    if (hay[i] == needle[k]) ++k;
    if (k == needle.size()) return i + 1 - k;
  }
  return npos;
}

struct Found {
  std::size_t start = 0, end = 0; ///< the matched reference
  std::string_view name;          ///< the file name, untrimmed
};

/// The first "<word: name>" tag; the name is the shortest run of non-">" characters that only white
/// space separates from the closing ">".
std::optional<Found> findTag(std::string_view s) noexcept {
  static constexpr std::array<std::string_view, 9> WORDS{"adjunto",  "attached", "attachment",   "anexado",     "anexo",
                                                         "allegato", "anhang",   "piece jointe", "pièce jointe"};
  for (std::size_t lt = s.find('<'); lt != npos; lt = s.find('<', lt + 1)) {
    const std::size_t wordStart = skipWhiteSpace(s, lt + 1);
    std::size_t wordEnd = npos;
    for (const std::string_view w : WORDS) {
      if ((wordEnd = matchLiteral(s, wordStart, w)) != npos) break;
    }
    if (wordEnd == npos) continue;
    const std::size_t colon = skipWhiteSpace(s, wordEnd);
    if (colon >= s.size() || s[colon] != ':') continue;
    const std::size_t afterColon = colon + 1;
    std::size_t nameStart = skipWhiteSpace(s, afterColon);
    if (nameStart >= s.size()) return std::nullopt; // no ">" can follow
    if (s[nameStart] == '>') {
      if (nameStart == afterColon) continue; // "<adjunto:>" names nothing
      // The name needs one character: the white space before ">" gives back its last one.
      nameStart -= detail::decodeUtf8Before(s, nameStart).len;
    }
    const std::size_t gt = s.find('>', nameStart + 1);
    if (gt == npos) return std::nullopt; // no later "<" can close either
    return Found{lt, gt + 1, s.substr(nameStart, gt - nameStart)};
  }
  return std::nullopt;
}

/// The first line of the form "name.ext (archivo adjunto)"; see the header for the exact extent.
std::optional<Found> findSuffixLine(std::string_view s) noexcept {
  static constexpr std::array<std::string_view, 3> PHRASES{"(archivo adjunto)", "(file attached)", "(arquivo anexado)"};
  // Every phrase opens with "(", so most texts are done with one byte search.
  if (s.find('(') == npos) return std::nullopt;
  std::size_t lineStart = 0;
  while (lineStart <= s.size()) {
    // The line runs to the next terminator (LF, CR, or U+2028/U+2029, which start with E2); the name
    // lies within it.
    std::size_t lineEnd = lineStart;
    std::size_t nextLine = npos;
    while (lineEnd < s.size()) {
      const char c = s[lineEnd];
      if (c == '\n' || c == '\r') {
        nextLine = lineEnd + 1;
        break;
      }
      if (c == '\xE2' && detail::isLineTerminator(detail::decodeUtf8(s, lineEnd).cp)) {
        nextLine = lineEnd + 3;
        break;
      }
      ++lineEnd;
    }
    const std::string_view line = s.substr(0, lineEnd); // keeps each search for "." inside its line
    for (std::size_t dot = line.find('.', lineStart + 1); dot != npos; dot = line.find('.', dot + 1)) {
      std::size_t ext = dot + 1;
      while (ext < s.size() && detail::isWordChar(static_cast<unsigned char>(s[ext]))) ++ext;
      if (ext == dot + 1 || ext - dot - 1 > 5) continue;
      const std::size_t open = skipWhiteSpace(s, ext);
      std::size_t close = npos;
      for (const std::string_view phrase : PHRASES) {
        if ((close = matchLiteral(s, open, phrase)) != npos) break;
      }
      if (close == npos) continue;
      // Trailing white space up to the end of the text, or else up to its last line terminator.
      const std::size_t wsEnd = skipWhiteSpace(s, close);
      std::size_t end = npos;
      if (wsEnd == s.size()) {
        end = wsEnd;
      } else {
        for (std::size_t p = close; p < wsEnd;) {
          const detail::Decoded d = detail::decodeUtf8(s, p);
          if (detail::isLineTerminator(d.cp)) end = p;
          p += d.len;
        }
      }
      if (end == npos) continue;
      return Found{lineStart, end, s.substr(lineStart, ext - lineStart)};
    }
    if (nextLine == npos) break;
    lineStart = nextLine;
  }
  return std::nullopt;
}

/// `text` without the first occurrence of `part` (which it holds), trimmed, written to `out`.
void withoutFirstTrimmed(std::string_view text, std::string_view part, std::string& out) {
  const std::size_t at = findFirst(text, part);
  // Trimmed as a whole: white space before the part may run on into white space after it.
  std::string_view before = text.substr(0, at), after = text.substr(at + part.size());
  before.remove_prefix(detail::leadingWhiteSpace(before));
  if (before.empty()) after.remove_prefix(detail::leadingWhiteSpace(after));
  after.remove_suffix(detail::trailingWhiteSpace(after));
  if (after.empty()) before.remove_suffix(detail::trailingWhiteSpace(before));
  out.reserve(before.size() + after.size());
  out.append(before);
  out.append(after);
}

} // namespace

std::optional<Attachment> extractAttachment(std::string_view text) {
  std::optional<Found> found = findTag(text);
  if (!found) found = findSuffixLine(text);
  if (!found) return std::nullopt;
  Attachment a;
  a.fileName = detail::trimWhiteSpace(found->name);
  withoutFirstTrimmed(text, text.substr(found->start, found->end - found->start), a.text);
  return a;
}

MessageType classifyAttachment(std::string_view fileName) noexcept {
  static const std::array<std::pair<detail::FixedPattern, MessageType>, 4> EXTENSION_TYPES{{
      {detail::FixedPattern{"\\.(jpe?g|png|gif|webp|heic|heif|bmp|tiff?|svg)$"}, MessageType::Image},
      {detail::FixedPattern{"\\.(opus|mp3|m4a|aac|ogg|oga|wav|amr|flac)$"}, MessageType::Audio},
      {detail::FixedPattern{"\\.(mp4|mov|m4v|3gp|webm|mkv|avi)$"}, MessageType::Video},
      {detail::FixedPattern{"\\.(pdf|docx?|xlsx?|pptx?|txt|csv|rtf|vcf|zip|rar|7z|apk|epub)$"}, MessageType::Doc},
  }};
  static const std::array<std::pair<detail::FixedPattern, MessageType>, 4> NAME_HINT_TYPES{{
      {detail::FixedPattern{"PHOTO|IMAGE|\\bIMG\\b|STICKER|\\bSTK\\b|\\bGIF\\b"}, MessageType::Image},
      {detail::FixedPattern{"AUDIO|\\bPTT\\b|\\bAUD\\b|VOICE"}, MessageType::Audio},
      {detail::FixedPattern{"VIDEO|\\bVID\\b"}, MessageType::Video},
      {detail::FixedPattern{"DOCUMENT|\\bDOC\\b"}, MessageType::Doc},
  }};
  // An extension pattern can only match from the last "." on, since no extension holds a dot.
  const std::size_t dot = fileName.rfind('.');
  if (dot != npos) {
    detail::FixedPattern::Memo memo;
    for (const auto& [pattern, type] : EXTENSION_TYPES) {
      if (pattern.matchesAt(fileName, dot, memo)) return type;
    }
  }
  for (const auto& [pattern, type] : NAME_HINT_TYPES) {
    if (pattern.search(fileName)) return type;
  }
  return MessageType::Doc;
}

} // namespace charlario::detail
