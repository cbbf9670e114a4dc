// JSON string quoting, safe to splice into a script as a JavaScript literal.
#include "json.h"

#include "utf8.h"

namespace charlario::host {

std::string jsonQuote(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = detail::validSequenceLength(text, at);
    if (n == 0) {
      out.append("\\ufffd");
      at += detail::invalidSubpartLength(text, at);
      continue;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    if (n == 1) {
      switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out.append("\\u00");
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
    } else if (n == 3 && c == 0xE2 && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
      // Line and paragraph separators end a line in older JavaScript parsers; keep scripts one line.
      out.append(static_cast<unsigned char>(text[at + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
    } else {
      out.append(text.substr(at, n));
    }
    at += n;
  }
  out.push_back('"');
  return out;
}

} // namespace charlario::host
