// Reads vCard texts into contacts; also the monogram that stands in for a missing photo.
#include "charlario/vcard.h"

#include <cstdint>

#include "charlario/text.h"
#include "detail/char_classes.h"
#include "detail/unicode_tables.h"
#include "detail/utf8.h"
#include "detail/vcard_parts.h"

namespace charlario {

using detail::decodeQuotedPrintable;
using detail::nameFromStructured;
using detail::phoneLabel;
using detail::splitStructured;
using detail::unescapeVCardText;

namespace {

using detail::trimWhiteSpace;

// Shifts only the bytes a to z. Every other byte passes unchanged, including each byte of a
// multi-byte UTF-8 sequence, so non-ASCII text is compared byte for byte.
constexpr char asciiUpper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

/// Whether `needle` (upper-case ASCII) occurs in `haystack`, ASCII letters compared without case.
bool containsNoCase(std::string_view haystack, std::string_view needle) noexcept {
  // Only the haystack is folded, so a lower-case needle never matches. An empty needle matches at
  // position 0 of any haystack, even an empty one.
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && asciiUpper(haystack[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) noexcept {
  // Searching only the first prefix.size() bytes leaves position 0 as the only place a match can
  // start.
  return s.size() >= prefix.size() && containsNoCase(s.substr(0, prefix.size()), prefix);
}

bool isBlank(std::string_view s) noexcept {
  return trimWhiteSpace(s).empty();
}

/// Upper case with the full mapping, code point by code point.
void appendUpper(std::string& out, char32_t cp) {
  // A zero upperLen marks a code point without an upper-case mapping, and the code point is copied
  // as it is. Otherwise the mapping may hold more than one code point, and each is appended in
  // turn.
  const detail::CharRecord& r = detail::charRecord(cp);
  if (r.upperLen == 0) {
    detail::appendUtf8(out, cp);
    return;
  }
  for (const char32_t c : detail::upperMapping(r)) detail::appendUtf8(out, c);
}

std::string upperCase(std::string_view s) {
  std::string out;
  // The reserve is only a first guess, since upper-casing can lengthen the text. Each step decodes
  // one character, so malformed bytes are upper-cased as U+FFFD.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const detail::Decoded d = detail::decodeUtf8(s, i);
    appendUpper(out, d.cp);
    i += d.len;
  }
  return out;
}

/// Deletes each line break (CR LF or LF) that a space or tab follows, together with that character.
std::string unfold(std::string_view text) {
  // Example: "AB\r\n CD" gives "ABCD". At the CR breakLen is 2 and a space follows, so i jumps to
  // the space and the loop's increment passes it. A lone CR is no break, and a break at the very
  // end or before any other character is kept.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::size_t breakLen = 0;
    if (c == '\n') {
      breakLen = 1;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      breakLen = 2;
    }
    if (breakLen && i + breakLen < text.size() && (text[i + breakLen] == ' ' || text[i + breakLen] == '\t')) {
      i += breakLen; // the loop's ++i skips the space or tab
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// Always returns at least one line: text without an LF gives one view of all of it, and a final LF
// adds an empty last line, so "a\r\nb\n" gives "a", "b", "". Only a CR just before an LF is
// dropped. The views point into text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    std::size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
}

bool holdsLineTerminator(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    const detail::Decoded d = detail::decodeUtf8(s, i);
    // parseFirstVCards drops a value that holds such a character instead of reading it.
    if (detail::isLineTerminator(d.cp)) return true;
    i += d.len;
  }
  return false;
}

std::string trimmedCopy(std::string_view s) {
  return std::string(trimWhiteSpace(s));
}

// Collects one card's properties between BEGIN and END. A repeated FN, N, ORG or PHOTO replaces
// the earlier value, while phones and emails accumulate in input order.
struct CardDraft {
  std::optional<std::string> formattedName;
  std::optional<std::string> structuredName;
  std::optional<std::string> org;
  std::vector<PhoneEntry> phones;
  std::vector<std::string> emails;
  std::optional<std::string> photoDataUri;
};

Contact toContact(CardDraft&& card) {
  Contact c;
  // The name falls back in order: the trimmed FN, the name built from N, the first phone's value,
  // then the fixed "Contacto". An FN of white space only trims to empty and so falls through to N.
  if (card.formattedName) c.name = trimmedCopy(*card.formattedName);
  if (c.name.empty() && card.structuredName) c.name = nameFromStructured(*card.structuredName);
  if (c.name.empty() && !card.phones.empty()) c.name = card.phones.front().value;
  if (c.name.empty()) c.name = "Contacto";
  c.org = std::move(card.org);
  c.phones = std::move(card.phones);
  c.emails = std::move(card.emails);
  c.photoDataUri = std::move(card.photoDataUri);
  return c;
}

/// `^ITEM\d+\.` at the start of an upper-cased property name: its length, or 0.
std::size_t groupPrefix(std::string_view name) noexcept {
  // The name is already upper-cased, so "item1." matches too. "ITEM12.TEL" returns 7 and leaves
  // "TEL" once erased. "ITEM.TEL" (no digits) and "ITEM3" (no dot) return 0.
  if (name.substr(0, 4) != "ITEM") return 0;
  std::size_t i = 4;
  while (i < name.size() && detail::isAsciiDigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == 4 || i >= name.size() || name[i] != '.') return 0;
  return i + 1;
}

/// `BASE64|ENCODING=B\b`, case-insensitive, anywhere in `param`.
bool marksBase64(std::string_view param) noexcept {
  // Ten is the length of "ENCODING=B". The character after it must not be a word character, so
  // "ENCODING=BX" fails here, while "ENCODING=BASE64" was already caught by the BASE64 test.
  if (containsNoCase(param, "BASE64")) return true;
  for (std::size_t i = 0; i + 10 <= param.size(); ++i) {
    if (startsWithNoCase(param.substr(i), "ENCODING=B") &&
        (i + 10 == param.size() || !detail::isWordChar(static_cast<unsigned char>(param[i + 10])))) {
      return true;
    }
  }
  return false;
}

std::string photoFromBase64(const std::vector<std::string_view>& params, std::string_view value) {
  // The first TYPE= parameter sets the subtype, cut before any later '=' and lower-cased, so
  // "TYPE=PNG" yields "data:image/png;base64,". Without one, jpeg is used. The value is then
  // copied character by character, leaving out those isWhiteSpace accepts.
  std::string type = "jpeg";
  for (const std::string_view p : params) {
    if (!startsWithNoCase(p, "TYPE=")) continue;
    std::string_view t = p.substr(5);
    t = t.substr(0, t.find('='));
    type.assign(t);
    for (char& ch : type) ch = detail::asciiLower(ch);
    break;
  }
  std::string uri = "data:image/" + type + ";base64,";
  std::size_t i = 0;
  while (i < value.size()) {
    const detail::Decoded d = detail::decodeUtf8(value, i);
    if (!detail::isWhiteSpace(d.cp)) uri.append(value.substr(i, d.len));
    i += d.len;
  }
  return uri;
}

} // namespace

std::string detail::decodeQuotedPrintable(std::string_view value) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Only an '=' followed by two hex digits is decoded, so "=C3=A9" gives the two bytes C3 A9. An
    // '=' without two hex digits after it stays a literal '='.
    if (value[i] == '=' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2])));
      i += 2;
    } else {
      // Characters beyond ASCII (not valid quoted-printable, but found in the wild) keep their UTF-8 bytes.
      bytes.push_back(value[i]);
    }
  }
  // The decoded bytes need not form valid UTF-8 (a lone "=FF", for example), hence the sanitizing
  // pass before the text is used.
  return detail::sanitizeUtf8(bytes);
}

std::string detail::unescapeVCardText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash as the last character has no pair and is copied as it is. Example: "a\,b\nc"
    // gives "a,b", a line feed, then "c".
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == 'n' || next == 'N') {
        out.push_back('\n');
        ++i;
        continue;
      }
      if (next == ',' || next == ';' || next == '\\') {
        out.push_back(next);
        ++i;
        continue;
      }
      // Any other pair stays whole, so its second character starts no escape of its own.
      out.push_back('\\');
      out.push_back(next);
      ++i;
      continue;
    }
    out.push_back(value[i]);
  }
  return out;
}

std::vector<std::string_view> detail::splitStructured(std::string_view value) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash skips the character after it, so an escaped ';' never splits, and the parts stay
    // escaped for callers to unescape. "Doe;Ana\;B;;" gives "Doe", "Ana\;B", "", "": the final
    // push adds the part after the last ';', empty here.
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == ';') {
      parts.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(value.substr(std::min(start, value.size())));
  return parts;
}

std::optional<std::string_view> detail::phoneLabel(const std::vector<std::string_view>& parameters) noexcept {
  // Each parameter is tested on its own plus across the ";" joints; no label word holds a ";", so a
  // search in the joined text cannot find more than a search in each piece.
  struct Row {
    std::string_view words[3];
    std::string_view label;
  };
  static constexpr Row ROWS[] = {{{"CELL", "MOBILE", "IPHONE"}, "celular"},
                                 {{"WORK", {}, {}}, "trabajo"},
                                 {{"HOME", {}, {}}, "casa"},
                                 {{"MAIN", {}, {}}, "principal"}};
  // Rows are tried in order, so a phone whose parameters mention both CELL and WORK is labelled
  // "celular". A word matches anywhere inside a parameter, as in "TYPE=x-mobile". Empty padding
  // words are skipped because containsNoCase treats an empty needle as found.
  for (const Row& row : ROWS) {
    for (const std::string_view word : row.words) {
      if (word.empty()) continue;
      for (const std::string_view p : parameters) {
        if (containsNoCase(p, word)) return row.label;
      }
    }
  }
  return std::nullopt;
}

std::string detail::nameFromStructured(std::string_view structuredName) {
  const std::vector<std::string_view> parts = splitStructured(structuredName);
  std::string name;
  // Parts 1, 2 and 0 are taken in that order, each unescaped and trimmed, with empty ones skipped.
  // "Pérez;Ana;María" gives "Ana María Pérez", and "Pérez;;" gives "Pérez".
  for (const std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
    if (k >= parts.size()) continue;
    const std::string piece = trimmedCopy(unescapeVCardText(parts[k]));
    if (piece.empty()) continue;
    if (!name.empty()) name.push_back(' ');
    name += piece;
  }
  return name;
}

std::vector<Contact> parseVCards(std::string_view input) {
  // With SIZE_MAX the count never reaches maxCards, so every complete card is built and moreCards
  // stays 0.
  return parseFirstVCards(input, SIZE_MAX).contacts;
}

FirstVCards parseFirstVCards(std::string_view input, std::size_t maxCards) {
  // Sanitizing first means every later decode sees valid UTF-8, and unfolding before splitting
  // makes each folded property one line. The text and the line views into it live for the whole
  // call.
  const std::string text = unfold(detail::sanitizeUtf8(input));
  const std::vector<std::string_view> lines = splitLines(text);
  FirstVCards first;
  std::vector<Contact>& contacts = first.contacts;
  std::optional<CardDraft> card;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const std::string_view line = lines[li];
    if (isBlank(line)) continue;
    const std::size_t colon = line.find(':');
    // A line without ':', or with nothing before it, names no property and is skipped.
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string value(line.substr(colon + 1));
    // Checked before any quoted-printable joining, on this line's value only.
    if (holdsLineTerminator(value)) continue;

    std::vector<std::string_view> params;
    const std::string_view property = line.substr(0, colon);
    std::size_t semi = property.find(';');
    // The name is the text before the first ';', upper-cased and stripped of an item group. The
    // pieces between later ';' become params, empty ones included. "item1.TEL;TYPE=CELL:+54 11"
    // gives name "TEL", params {"TYPE=CELL"} and value "+54 11".
    std::string name = upperCase(property.substr(0, semi));
    name.erase(0, groupPrefix(name));
    while (semi != std::string_view::npos) {
      const std::size_t next = property.find(';', semi + 1);
      params.push_back(
          property.substr(semi + 1, next == std::string_view::npos ? std::string_view::npos : next - semi - 1));
      semi = next;
    }

    bool quotedPrintable = false;
    for (const std::string_view p : params) quotedPrintable = quotedPrintable || containsNoCase(p, "QUOTED-PRINTABLE");
    if (quotedPrintable) {
      // A value ending in '=' loses it and takes the whole next line, and li advances so that line
      // is not read again as a property. This repeats until a line does not end in '=' or the
      // lines run out.
      while (!value.empty() && value.back() == '=' && li + 1 < lines.size()) {
        value.pop_back();
        value.append(lines[++li]);
      }
      value = decodeQuotedPrintable(value);
    }

    if (name == "BEGIN") {
      // emplace replaces a card still open, so a card without END is discarded at the next BEGIN,
      // as it is when the input ends.
      if (containsNoCase(value, "VCARD")) card.emplace();
      continue;
    }
    // Lines outside any card are ignored.
    if (!card) continue;
    // Past the cards asked for, only where cards begin and end matters: the rest is not built.
    const bool counting = contacts.size() >= maxCards;
    if (name == "END") {
      // The card is closed either way; past maxCards it is only counted in moreCards.
      if (containsNoCase(value, "VCARD")) {
        if (counting) {
          ++first.moreCards;
        } else {
          contacts.push_back(toContact(std::move(*card)));
        }
        card.reset();
      }
    } else if (counting) {
      continue;
    } else if (name == "FN") {
      // Trimming is left to toContact.
      card->formattedName = unescapeVCardText(value);
    } else if (name == "N") {
      // Kept escaped: nameFromStructured must split on unescaped ';' before it unescapes the
      // parts.
      card->structuredName = value;
    } else if (name == "ORG") {
      std::string org;
      for (const std::string_view part : splitStructured(value)) {
        const std::string piece = trimmedCopy(unescapeVCardText(part));
        if (piece.empty()) continue;
        // Parts are unescaped, trimmed and joined with " · " (U+00B7), so "Acme;;Ventas" gives
        // "Acme · Ventas". An ORG with only empty parts still sets org, to an empty string.
        if (!org.empty()) org += " \u00B7 ";
        org += piece;
      }
      card->org = std::move(org);
    } else if (name == "TEL") {
      if (!isBlank(value)) {
        // A blank value adds no phone. Otherwise the value is trimmed and labelled from the
        // parameters, or left without a label.
        const std::optional<std::string_view> label = phoneLabel(params);
        card->phones.push_back({label ? std::optional<std::string>(*label) : std::nullopt, trimmedCopy(value)});
      }
    } else if (name == "EMAIL") {
      if (!isBlank(value)) card->emails.push_back(trimmedCopy(value));
    } else if (name == "PHOTO") {
      // A value that already starts with "data:" (case-sensitive) is stored as it stands. Any
      // other value is kept only when a parameter marks it as base64, and is ignored otherwise.
      if (value.compare(0, 5, "data:") == 0) {
        card->photoDataUri = value;
      } else {
        bool base64 = false;
        for (const std::string_view p : params) base64 = base64 || marksBase64(p);
        if (base64) card->photoDataUri = photoFromBase64(params, value);
      }
    }
  }
  return first;
}

std::string initialsOf(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  // Takes the first character of at most two white-space-separated pieces, upper-cased, so "ana
  // maría" gives "AM". Leading white space makes the first piece empty, so " ana bob" gives only
  // "A". An empty name gives "".
  for (int piece = 0; piece < 2 && i <= name.size(); ++piece) {
    // The piece starts at i; an empty piece (white space right here) gives nothing.
    if (i < name.size()) {
      const detail::Decoded first = detail::decodeUtf8(name, i);
      if (!detail::isWhiteSpace(first.cp)) appendUpper(out, first.cp);
    }
    // Skip to the end of this piece, then over the white-space run that ends it.
    while (i < name.size()) {
      const detail::Decoded d = detail::decodeUtf8(name, i);
      if (detail::isWhiteSpace(d.cp)) break;
      i += d.len;
    }
    if (i >= name.size()) break;
    while (i < name.size()) {
      const detail::Decoded d = detail::decodeUtf8(name, i);
      if (!detail::isWhiteSpace(d.cp)) break;
      i += d.len;
    }
  }
  return out;
}

std::string contactsToJson(const std::vector<Contact>& contacts) {
  // Keys come in a fixed order: name, org only when present, phones as objects whose label appears
  // only when present, emails, then photoDataUri only when present. A contact "Ana" with one phone
  // "1" and no label gives {"name":"Ana","phones":[{"value":"1"}],"emails":[]}.
  std::string out = "[";
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const Contact& c = contacts[i];
    if (i) out.push_back(',');
    out += "{\"name\":";
    appendJsonString(out, c.name);
    if (c.org) {
      out += ",\"org\":";
      appendJsonString(out, *c.org);
    }
    out += ",\"phones\":[";
    for (std::size_t k = 0; k < c.phones.size(); ++k) {
      if (k) out.push_back(',');
      out.push_back('{');
      if (c.phones[k].label) {
        out += "\"label\":";
        appendJsonString(out, *c.phones[k].label);
        out.push_back(',');
      }
      out += "\"value\":";
      appendJsonString(out, c.phones[k].value);
      out.push_back('}');
    }
    out += "],\"emails\":[";
    for (std::size_t k = 0; k < c.emails.size(); ++k) {
      if (k) out.push_back(',');
      appendJsonString(out, c.emails[k]);
    }
    out.push_back(']');
    if (c.photoDataUri) {
      out += ",\"photoDataUri\":";
      appendJsonString(out, *c.photoDataUri);
    }
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

} // namespace charlario
