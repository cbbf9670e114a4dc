// Contact cards: vCard 2.1 and 3.0 cards into contacts, and monograms.
#include "charlario/vcard.h"

#include <gtest/gtest.h>

#include "detail/vcard_parts.h"

namespace charlario {
namespace {

using namespace detail; // the inner operations

// One TEL line to parse and the label expected for it; nullopt means the phone must come out with
// no label at all.
struct PhoneCase {
  std::string_view card;
  std::optional<std::string_view> label;
};

// Wraps `body` in a single version 3.0 card with LF line ends, so each case yields exactly one
// complete card unless the body itself opens or closes one.
std::vector<Contact> one(std::string_view body) {
  return parseVCards("BEGIN:VCARD\nVERSION:3.0\n" + std::string(body) + "\nEND:VCARD\n");
}

// The trailing "=" before CRLF in the FN value is a quoted-printable soft break, so "rez" on the
// next line joins the value, and =4A=6F=73=C3=A9=20=50=C3=A9 decodes to "José Pé" before it.
TEST(ParseVCards, ReadsVersion21WithQuotedPrintableAndSoftBreaks) {
  const std::vector<Contact> cs = parseVCards(
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=50=C3=A9rez;Jos=C3=A9;;;\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4A=6F=73=C3=A9=20=50=C3=A9=\r\nrez\r\n"
      "TEL;CELL:+54 9 11 1234-5678\r\nTEL;WORK;VOICE:011 4444-5555\r\nEND:VCARD\r\n");
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].name, "José Pérez");
  ASSERT_EQ(cs[0].phones.size(), 2u);
  EXPECT_EQ(cs[0].phones[0].value, "+54 9 11 1234-5678");
  // CELL maps to "celular", and WORK;VOICE maps to "trabajo".
  EXPECT_EQ(cs[0].phones[0].label, "celular");
  EXPECT_EQ(cs[0].phones[1].value, "011 4444-5555");
  EXPECT_EQ(cs[0].phones[1].label, "trabajo");
  // Cards without ORG or PHOTO leave those optionals empty rather than holding an empty string.
  EXPECT_FALSE(cs[0].org);
  EXPECT_FALSE(cs[0].photoDataUri);
}

// The card has no FN, so the name comes from N. The "item1." and "item2." group prefixes must be
// stripped, and the EMAIL value must be trimmed of its surrounding spaces.
TEST(ParseVCards, ReadsVersion3WithoutFormattedNameAndGroupedProperties) {
  const std::vector<Contact> cs =
      one("N:Pérez;Ana;María;Dra.;\nitem1.TEL;type=CELL;type=VOICE;type=pref:+54 9 11 2222-3333\n"
          "item2.EMAIL;type=INTERNET: ana@example.com \nORG:Pérez\\; Hijos;Ventas");
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].name, "Ana María Pérez");
  ASSERT_EQ(cs[0].phones.size(), 1u);
  EXPECT_EQ(cs[0].phones[0].label, "celular");
  EXPECT_EQ(cs[0].emails, std::vector<std::string>{"ana@example.com"});
  // The escaped "\;" stays a literal semicolon inside the first ORG component, while the unescaped
  // ";" separates components, which are joined with " · ".
  EXPECT_EQ(cs[0].org, "Pérez; Hijos · Ventas");
}

// WORK listed before CELL still gives "celular", so the label comes from a fixed ranking rather
// than from the first parameter. PREF alone gives no label, "iPhone" counts as a mobile, and
// X-MAIN-LINE gives "principal".
TEST(ParseVCards, LabelsPhonesByRowOrderNotParameterOrder) {
  const PhoneCase cases[] = {
      {"TEL;TYPE=WORK;TYPE=CELL:1", "celular"}, {"TEL;TYPE=HOME,VOICE:1", "casa"},  {"TEL;PREF:1", std::nullopt},
      {"TEL;type=iPhone:1", "celular"},         {"TEL;X-MAIN-LINE:1", "principal"}, {"TEL:1", std::nullopt},
  };
  for (const PhoneCase& c : cases) {
    const std::vector<Contact> cs = one(c.card);
    ASSERT_EQ(cs.size(), 1u) << c.card;
    ASSERT_EQ(cs[0].phones.size(), 1u) << c.card;
    // The expected view becomes an owned string so it can be compared with the contact's
    // optional<std::string> label.
    EXPECT_EQ(cs[0].phones[0].label, c.label ? std::optional<std::string>(*c.label) : std::nullopt) << c.card;
  }
}

// A folded line (CRLF followed by a space) is rejoined, and spaces inside the base64 are dropped.
// ENCODING b, B and BASE64 all mean base64. The image type comes from TYPE=, or from a bare JPEG
// parameter, and a value that is already a data URI passes through unchanged.
TEST(ParseVCards, BuildsPhotoDataUris) {
  struct Case {
    std::string_view lines;
    std::optional<std::string_view> uri;
  };
  const Case cases[] = {
      {"PHOTO;ENCODING=b;TYPE=PNG:iVBO\r\n RwAA", "data:image/png;base64,iVBORwAA"},
      {"PHOTO;JPEG;ENCODING=BASE64:/9j/ 4AAQ", "data:image/jpeg;base64,/9j/4AAQ"},
      {"PHOTO;TYPE=GIF=x;ENCODING=B:R0lG", "data:image/gif;base64,R0lG"},
      {"PHOTO:data:image/webp;base64,UklG", "data:image/webp;base64,UklG"},
      {"PHOTO;ENCODING=BINARY:abc", std::nullopt}, // B must end a word
      {"PHOTO;VALUE=uri:http://example.com/a.jpg", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<Contact> cs = one(c.lines);
    ASSERT_EQ(cs.size(), 1u) << c.lines;
    EXPECT_EQ(cs[0].photoDataUri, c.uri ? std::optional<std::string>(*c.uri) : std::nullopt) << c.lines;
  }
}

TEST(ParseVCards, FallsBackToPhoneThenContactoForTheName) {
  // The empty and blank TEL values are dropped, and the remaining one is trimmed to "+1 555". With
  // no FN or N on the card, that first phone becomes the name.
  std::vector<Contact> cs = one("TEL:\nTEL;HOME: \nTEL:  +1 555 ");
  ASSERT_EQ(cs.size(), 1u);
  ASSERT_EQ(cs[0].phones.size(), 1u);
  EXPECT_EQ(cs[0].phones[0].value, "+1 555");
  EXPECT_FALSE(cs[0].phones[0].label);
  EXPECT_EQ(cs[0].name, "+1 555");

  // A card with no properties at all falls back to the name "Contacto".
  cs = parseVCards("BEGIN:VCARD\nEND:VCARD");
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].name, "Contacto");
  EXPECT_TRUE(cs[0].phones.empty());
  EXPECT_TRUE(cs[0].emails.empty());

  // A blank FN and an N without names fall through as well.
  cs = one("FN:  \nN:;;;Dr.;\nTEL:42");
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].name, "42");
}

// Only cards closed by END count. A second BEGIN drops the open card, the keywords are
// case-insensitive, and properties or an END outside a card are ignored.
TEST(ParseVCards, KeepsOnlyCompleteCards) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> names;
  };
  const Case cases[] = {
      {"BEGIN:VCARD\nFN:Sin fin\n", {}},
      {"BEGIN:VCARD\nFN:Ana\nBEGIN:VCARD\nFN:Beto\nEND:VCARD\n", {"Beto"}},
      {"begin:vcard\nfn:Ana\nend:vcard\n", {"Ana"}},
      {"BEGIN:VCARD\rFN:Ana\rEND:VCARD\r", {}}, // lone CR: one line whose value holds a CR
      {"FN:Fuera\nBEGIN:VCARD\nFN:Ana\nEND:VCARD\nFN:Fuera\nEND:VCARD\n", {"Ana"}},
      {"BEGIN:VCARD\nFN:A\nEND:VCARD\n\n  \nBEGIN:VCARD\nFN:B\nEND:VCARD", {"A", "B"}},
      {"BEGIN:VCALENDAR\nFN:A\nEND:VCARD\n", {}}, // no card was begun
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<Contact> cs = parseVCards(c.text);
    ASSERT_EQ(cs.size(), c.names.size()) << c.text;
    for (std::size_t i = 0; i < cs.size(); ++i) EXPECT_EQ(cs[i].name, c.names[i]) << c.text;
  }
}

// "\n" becomes a newline and "\\" a backslash, "\," and "\;" lose their backslash, and the unknown
// "\q" stays as written. Hex escapes that are not two hex digits, such as "=ZZ", stay literal.
// When a card has several FN lines, the last one wins.
TEST(ParseVCards, ReadsNamesThroughEscapesAndQuotedPrintable) {
  struct Case {
    std::string_view line;
    std::string_view name;
  };
  const Case cases[] = {
      {"FN:Línea\\nDos", "Línea\nDos"},
      {"FN:a\\\\n", "a\\n"},
      {"FN:x\\,y\\;z\\q", "x,y;z\\q"},
      {"FN;ENCODING=QUOTED-PRINTABLE:Caf=E9", "Caf\uFFFD"}, // E9 alone is no UTF-8
      {"FN;ENCODING=QUOTED-PRINTABLE:a=3Db=ZZ", "a=b=ZZ"},
      {"FN;ENCODING=QUOTED-PRINTABLE:Jos=c3=a9=", "José"}, // lower-case hex digits
      {"FN;ENCODING=QUOTED-PRINTABLE:Ñandú=", "Ñandú"},    // literal UTF-8 survives decoding
      {"FN:  Ana  ", "Ana"},
      {"FN:Ana\nFN:Beto", "Beto"},
      {"ıtem1.fn:Ana", "Ana"}, // U+0131 upper-cases to I, so the group prefix goes
  };
  for (const Case& c : cases) {
    // The soft break at the end of a quoted-printable value swallows the next line; put a blank one there.
    const std::vector<Contact> cs = parseVCards("BEGIN:VCARD\n" + std::string(c.line) + "\n\nEND:VCARD");
    ASSERT_EQ(cs.size(), 1u) << c.line;
    EXPECT_EQ(cs[0].name, c.name) << c.line;
  }
}

TEST(ParseVCards, SkipsLinesThatAreNotProperties) {
  // The test checks three kinds of line that are not properties: one with nothing before the
  // colon, one with no colon, and the unknown X-FOO property. All three are skipped without
  // disturbing the EMAIL line between them.
  const std::vector<Contact> cs = one(":sin nombre\nsin dos puntos\nFN:Ana\u2028Beto\nEMAIL:a@b.c\nX-FOO;BAR:1");
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].name, "Contacto"); // the FN line holds a line terminator
  EXPECT_EQ(cs[0].emails, std::vector<std::string>{"a@b.c"});
}

TEST(ParseVCards, ReadsMalformedUtf8AsReplacementCharacters) {
  // The stray 0xFF byte and the lone lead byte 0xC3 at the end of the value each read as their own
  // U+FFFD.
  const std::vector<Contact> cs = parseVCards("BEGIN:VCARD\nFN:A\xFF\xC3\nEND:VCARD");
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].name, "A\uFFFD\uFFFD");
}

// Decoded bytes are checked as UTF-8 afterwards. So "=C3" alone, a lead byte with nothing after
// it, becomes U+FFFD, while "=4" and "=G1" are kept as written.
TEST(DecodeQuotedPrintable, DecodesHexPairsAndKeepsTheRest) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"=4a=4A", "JJ"},
      {"=", "="},
      {"=4", "=4"},
      {"=G1", "=G1"},
      {"=C3=B1", "ñ"},
      {"=C3", "\uFFFD"},
      {"=F0=9F=98=80", "\U0001F600"},
      {"=ED=A0=80", "\uFFFD\uFFFD\uFFFD"}, // surrogates are malformed
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decodeQuotedPrintable(in), out) << in;
}

TEST(SplitStructured, SplitsAtUnescapedSemicolonsOnly) {
  // Splitting yields views into the input, with escapes still in place. In "d\\\\;e" the backslash
  // is itself escaped, so the following semicolon still splits. An empty input gives one empty
  // piece, and a trailing lone backslash is kept.
  EXPECT_EQ(splitStructured("a;b\\;c;;d\\\\;e"), (std::vector<std::string_view>{"a", "b\\;c", "", "d\\\\", "e"}));
  EXPECT_EQ(splitStructured(""), (std::vector<std::string_view>{""}));
  EXPECT_EQ(splitStructured("a\\"), (std::vector<std::string_view>{"a\\"}));
}

TEST(NameFromStructured, OrdersGivenAdditionalFamily) {
  // The order is given, then additional, then family; the prefix and suffix fields are ignored.
  // Pieces are trimmed and empty ones skipped, and escapes are undone only at this point, which
  // turns "O\;Neil" into "O;Neil".
  EXPECT_EQ(nameFromStructured("Pérez;Ana;María;Dra.;"), "Ana María Pérez");
  EXPECT_EQ(nameFromStructured("Pérez"), "Pérez");
  EXPECT_EQ(nameFromStructured(" ; Ana ;"), "Ana");
  EXPECT_EQ(nameFromStructured("O\\;Neil;Ana"), "Ana O;Neil");
}

TEST(InitialsOf, TakesFirstCodePointsOfTwoPiecesUpperCased) {
  // Only the first two white-space-separated pieces are read, so " ana beto" gives just "A".
  // Upper-casing can widen a letter, as "ß" becomes "SS".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Ana María Pérez", "AM"},
      {"+54 9 11", "+9"},
      {"Contacto", "C"},
      {"ßandra x", "SSX"},
      {"", ""},
      {" ana beto", "A"},                       // the empty first piece gives nothing
      {"ana\u00A0\u3000beto", "AB"},            // U+00A0, U+3000 are white space
      {"\U0001F600 émile", "\U0001F600\u00C9"}, // whole code points (U+1F600, U+00C9)
      {"ǆemal", "Ǆ"},                           // U+01C6 upper-cases to U+01C4
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(initialsOf(in), out) << in;
}

// Absent optionals (a phone label, org, photoDataUri) are left out of the JSON, but an empty org
// "" is still written. The phones and emails arrays are always present, in the key order name,
// org, phones, emails, photoDataUri.
TEST(ContactsToJson, LeavesOutAbsentFieldsAndEscapes) {
  Contact c;
  c.name = "A \"B\"\n";
  c.phones.push_back({std::nullopt, "1"});
  c.phones.push_back({"casa", "2"});
  Contact d;
  d.name = "C";
  d.org = "";
  d.emails = {"x@y"};
  d.photoDataUri = "data:,";
  EXPECT_EQ(contactsToJson({c, d}),
            R"([{"name":"A \"B\"\n","phones":[{"value":"1"},{"label":"casa","value":"2"}],"emails":[]},)"
            R"({"name":"C","org":"","phones":[],"emails":["x@y"],"photoDataUri":"data:,"}])");
  EXPECT_EQ(contactsToJson({}), "[]");
}

TEST(ParseFirstVCards, BuildsTheFirstCardsAndCountsTheCompleteOnesAfter) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += "BEGIN:VCARD\nFN:C" + std::to_string(i) + "\nEND:VCARD\n";
  // An unfinished card and one dropped by the next BEGIN are not counted, as they would not be read.
  text += "BEGIN:VCARD\nFN:Suelta\nBEGIN:VCARD\nFN:C5\nEND:VCARD\nBEGIN:VCARD\nFN:Sin fin\n";
  // Tracing the text: C0 to C4 and C5 are the 6 complete cards. With a limit of 2, contacts C0 and
  // C1 are built, and the 4 complete cards after them are only counted.
  const FirstVCards first = parseFirstVCards(text, 2);
  ASSERT_EQ(first.contacts.size(), 2u);
  EXPECT_EQ(first.contacts[1].name, "C1");
  EXPECT_EQ(first.moreCards, 4u);
  EXPECT_EQ(parseFirstVCards(text, 100).contacts.size(), 6u);
  EXPECT_EQ(parseFirstVCards(text, 100).moreCards, 0u);
  EXPECT_EQ(parseFirstVCards(text, 0).moreCards, 6u);
}

} // namespace
} // namespace charlario
