// JSON string quoting, safe to splice into a script as a JavaScript literal.
#include "json.h"

#include "charlario/text.h"

namespace charlario::host {

std::string jsonQuote(std::string_view text) {
  std::string json;
  json.reserve(text.size() + 2);
  charlario::appendJsonString(json, charlario::sanitizeUtf8(text));
  // Line and paragraph separators end a line in older JavaScript parsers; escaped, every script stays one
  // line. In valid UTF-8, E2 only ever leads a sequence, so the byte search cannot land inside another one.
  std::string out;
  out.reserve(json.size());
  std::size_t from = 0;
  for (std::size_t at = json.find("\xE2\x80", from); at != std::string::npos; at = json.find("\xE2\x80", from)) {
    const char last = at + 2 < json.size() ? json[at + 2] : '\0';
    if (last == '\xA8' || last == '\xA9') {
      out.append(json, from, at - from);
      out.append(last == '\xA8' ? "\\u2028" : "\\u2029");
      from = at + 3;
    } else {
      out.append(json, from, at + 2 - from);
      from = at + 2;
    }
  }
  out.append(json, from);
  return out;
}

} // namespace charlario::host
