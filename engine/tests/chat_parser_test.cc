// Behaviour of the chat text parser, as tables of chat texts and expected messages.
#include "charlario/chat_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "detail/chat_parser_parts.h"
#include "detail/line_copy.h"
#include "detail/message_date.h"
#include "detail/parse_valid.h"
#include "detail/plain_header.h"
#include "detail/utf8.h"

namespace charlario {
namespace {

using namespace detail; // the inner operations

// U+200E left-to-right mark, U+202F narrow no-break space, U+00A0 no-break space, U+2028 line separator.
constexpr const char* LRM = "\xE2\x80\x8E";
constexpr const char* NNBSP = "\xE2\x80\xAF";

struct Simple {
  std::string sender, type, text;
  std::optional<std::string> attachment;
};

std::vector<Simple> simplify(const ParsedChat& chat) {
  std::vector<Simple> out;
  for (const Message& m : chat.messages) {
    Simple s{std::string(chat.senderOf(m)), std::string(messageTypeName(m.type)), std::string(chat.textOf(m)), {}};
    if (m.hasAttachment) s.attachment = std::string(chat.attachmentOf(m));
    out.push_back(s);
  }
  return out;
}

std::string local(std::int64_t instant) {
  std::time_t t = static_cast<std::time_t>(instant);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

const std::string H = "12/03/20, 10:15 - "; // a dash header

TEST(ChatParser, GroupsLinesIntoEntriesAndListsSenders) {
  const ParsedChat chat =
      parseChatText("Texto suelto\n12/03/20, 10:15 - Juan: hola\r\nsegunda línea\n\n13/03/20, 09:00 - Ana: chau\n");
  ASSERT_EQ(chat.messages.size(), 2u);
  EXPECT_EQ(chat.textOf(chat.messages[0]), "hola\nsegunda línea");
  EXPECT_EQ(chat.senderOf(chat.messages[0]), "Juan");
  EXPECT_EQ(chat.messages[0].type, MessageType::Text);
  EXPECT_EQ(chat.senders, (std::vector<std::string>{"Juan", "Ana"}));
  EXPECT_EQ(chat.detectedDateOrder, DateOrder::DMY);
  EXPECT_FALSE(chat.dateOrderAmbiguous);
  EXPECT_EQ(local(chat.messages[0].timestamp), "2020-03-12T10:15:00");
}

TEST(ChatParser, EntriesSendersAndNotices) {
  struct Case {
    std::string text;
    std::vector<Simple> expected;
    std::vector<std::string> senders;
  };
  const std::vector<Case> cases = {
      {std::string("[12/03/20, 10:15:30] Grupo: ") + LRM +
           "Los mensajes y las llamadas están cifrados de extremo a extremo.",
       {{"", "system", "Los mensajes y las llamadas están cifrados de extremo a extremo.", {}}},
       {}},
      {H + "Juan cambió el asunto de A a B", {{"", "system", "Juan cambió el asunto de A a B", {}}}, {}},
      {H + "Juan cambió el asunto a Viaje: 2020",
       {{"Juan cambió el asunto a Viaje", "text", "2020", {}}},
       {"Juan cambió el asunto a Viaje"}},
      {H + "Ana: le añadió azúcar", {{"", "system", "le añadió azúcar", {}}}, {}},
      {"12/03/20, 10:15 - ", {{"", "system", "", {}}}, {}},
      {"12/03/20, 10:15 - \nx", {{"", "system", "\nx", {}}}, {}},
      {"[12/03/20, 10:15:00]", {{"", "system", "", {}}}, {}},
      {H + "Juan: ", {{"", "system", "Juan:", {}}}, {}},
      {H + "Juan: \nhola", {{"Juan", "text", "\nhola", {}}}, {"Juan"}},
      {H + "Juan:  hola", {{"Juan", "text", " hola", {}}}, {"Juan"}},
      {H + "Dr: Juan: hola", {{"Dr", "text", "Juan: hola", {}}}, {"Dr"}},
      {H + "Juan: hola\n" + H + "Ana: dentro",
       {{"Juan", "text", "hola", {}}, {"Ana", "text", "dentro", {}}},
       {"Juan", "Ana"}},
      {H + "Juan: x\n" + H + "Juan: a\rb", {{"Juan", "text", "x\n12/03/20, 10:15 - Juan: a\rb", {}}}, {"Juan"}},
      {H + "Juan: a\rb", {}, {}},
      {H + "Juan:hola", {{"", "system", "Juan:hola", {}}}, {}},
      {H + " Juan : hola", {{"Juan", "text", "hola", {}}}, {"Juan"}},
      // A sender of white space only (form feeds here) trims to nothing: the message keeps its type and
      // its empty sender, and the list offers no nameless person.
      {"[12/03/20, 10:15:00] \f\f: hola\n" + H + "Ana: www.x",
       {{"", "text", "hola", {}}, {"Ana", "link", "www.x", {}}},
       {"Ana"}},
      {"[12/03/20, 10:15:00] \u3000: <adjunto: a.jpg>", {{"", "image", "", {}}}, {}},
  };
  for (const Case& c : cases) {
    const ParsedChat chat = parseChatText(c.text);
    const std::vector<Simple> got = simplify(chat);
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].sender, c.expected[i].sender) << c.text;
      EXPECT_EQ(got[i].type, c.expected[i].type) << c.text;
      EXPECT_EQ(got[i].text, c.expected[i].text) << c.text;
    }
    EXPECT_EQ(chat.senders, c.senders) << c.text;
  }
}

TEST(ChatParser, AttachmentsAndTypes) {
  struct Case {
    std::string body, type, text;
    std::optional<std::string> file;
  };
  const std::vector<Case> cases = {
      {"<adjunto: 00000012-PHOTO-2020-03-12-10-15-30.jpg>", "image", "", "00000012-PHOTO-2020-03-12-10-15-30.jpg"},
      {"Informe.pdf • 3 páginas <adjunto: 00000020-Informe.pdf>", "doc", "Informe.pdf • 3 páginas",
       "00000020-Informe.pdf"},
      {"IMG-20200312-WA0001.jpg (archivo adjunto)\nMirá esto", "image", "Mirá esto", "IMG-20200312-WA0001.jpg"},
      {"Hola\nIMG-1.jpg (archivo adjunto)\nChau", "image", "Hola\n\nChau", "IMG-1.jpg"},
      {"Hola\nIMG-1.jpg (archivo adjunto)\n\n\nChau", "image", "Hola\n\nChau", "IMG-1.jpg"},
      {"Mirá: foto.jpg (archivo adjunto)", "image", "", "Mirá: foto.jpg"},
      {"PTT-20200312-WA0001.opus (archivo adjunto)", "audio", "", "PTT-20200312-WA0001.opus"},
      {"<attached: 00000030-STICKER-x.was>", "image", "", "00000030-STICKER-x.was"},
      {"<attached: VID-20200312-WA0001.mp4>", "video", "", "VID-20200312-WA0001.mp4"},
      {"<attached: 00000013-GIF-x.mp4>", "video", "", "00000013-GIF-x.mp4"},
      {"<attached: archivo>", "doc", "", "archivo"},
      {"<adjunto: a.jpg> y <adjunto: b.jpg>", "image", "y <adjunto: b.jpg>", "a.jpg"},
      {"< Anhang : bild.png >", "image", "", "bild.png"},
      {"<PIÈCE JOINTE: doc.PDF>", "doc", "", "doc.PDF"},
      {"<adjunto:   >", "doc", "", ""},
      {"<adjunto:> <adjunto: b.jpg>", "image", "<adjunto:>", "b.jpg"},
      {"foto (archivo adjunto)", "text", "foto (archivo adjunto)", std::nullopt},
      {"<attached: IMG_1234.xyz>", "doc", "", "IMG_1234.xyz"},
      {"<Multimedia omitido>", "text", "<Multimedia omitido>", std::nullopt},
      {"mirá WWW.ejemplo", "link", "mirá WWW.ejemplo", std::nullopt},
      {"https:// y nada", "text", "https:// y nada", std::nullopt},
      {"foto.jpg\n(file attached)", "image", "", "foto.jpg"},
      {"x.jpg (archivo adjunto) y.png (archivo adjunto)", "image", "", "x.jpg (archivo adjunto) y.png"},
      {"abcdef.toolong (archivo adjunto)", "text", "abcdef.toolong (archivo adjunto)", std::nullopt},
  };
  for (const Case& c : cases) {
    const ParsedChat chat = parseChatText(H + "Juan: " + c.body);
    ASSERT_EQ(chat.messages.size(), 1u) << c.body;
    const Simple got = simplify(chat)[0];
    EXPECT_EQ(got.type, c.type) << c.body;
    EXPECT_EQ(got.text, c.text) << c.body;
    EXPECT_EQ(got.attachment, c.file) << c.body;
  }
}

TEST(ChatParser, SuffixRemovalTakesTheFirstOccurrenceOfTheMatchedText) {
  // The matched line also appears earlier inside another line; that earlier copy is the one removed.
  const auto a = extractAttachment("ver x.jpg (archivo adjunto) ya\nx.jpg (archivo adjunto)");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->fileName, "x.jpg");
  EXPECT_EQ(a->text, "ver  ya\nx.jpg (archivo adjunto)");
}

TEST(ChatParser, HeaderForms) {
  struct Case {
    std::string line;
    bool header;
    std::string time, body;
  };
  const std::vector<Case> cases = {
      {"12.03.20, 22:15 - Juan: hallo", true, "22:15", "Juan: hallo"},
      {"3/12/20, 10:15 PM - Juan: hi", true, "10:15 PM", "Juan: hi"},
      {"2020-03-12 10:15 - Juan: iso", true, "10:15", "Juan: iso"},
      {"12/03/20 10:15 \xE2\x80\x94 Juan: x", true, "10:15", "Juan: x"},
      {"12/03/20 10:15 \xE2\x80\x93   Juan: x", true, "10:15", "Juan: x"},
      {"[12/03/2020 10:15:00]Juan: x", true, "10:15:00", "Juan: x"},
      {"[12/03/2020 10:15:00]  Juan: x", true, "10:15:00", " Juan: x"},
      {"[3/12/20, 10:15:30 p. m.] Juan: x", true, "10:15:30 p. m.", "Juan: x"},
      {"[12/03/20, 10:15a] x", false, "", ""},
      {"12/03/20, 10:15 -", false, "", ""},
      {"12/03/20, 10:15 -x", false, "", ""},
      {"12345/03/20, 10:15 - x", false, "", ""},
      {"12/123/20, 10:15 - x", false, "", ""},
      {"12/03/20,10:15 - x", false, "", ""},
      {"12/03/20, 10:1 - x", false, "", ""},
      {"12/03/20, 10:15 am - x", true, "10:15 am", "x"},
      {"12/03/20, 10:15 a - x", false, "", ""},
      {"[12/03/20, 10:15]\rx", true, "10:15", "x"},
      {"[12/03/20, 10:15] x\xE2\x80\xA8y", false, "", ""},
  };
  for (const Case& c : cases) {
    const auto h = matchMessageHeader(c.line);
    EXPECT_EQ(h.has_value(), c.header) << c.line;
    if (h && c.header) {
      EXPECT_EQ(h->time, c.time) << c.line;
      EXPECT_EQ(h->body, c.body) << c.line;
    }
  }
}

TEST(ChatParser, NormalizesInvisibleMarksAndSpaceVariants) {
  std::string out;
  normalizeLine(
      std::string("[3/12/20, 10:15:30") + NNBSP + "p." + NNBSP + "m.] \xE2\x80\x8B" + "a\xC2\xA0" + "b\xEF\xBB\xBF",
      out);
  EXPECT_EQ(out, "[3/12/20, 10:15:30 p. m.] a b");
}

TEST(ChatParser, Clocks) {
  struct Case {
    std::string time;
    int hh, mm, ss;
  };
  const std::vector<Case> cases = {
      {"12:00 a. m.", 0, 0, 0}, {"12:30 am", 0, 30, 0},   {"12:00 p. m.", 12, 0, 0}, {"1:05 PM", 13, 5, 0},
      {"13:00 pm", 13, 0, 0},   {"10:15:30", 10, 15, 30}, {"7.30", 0, 0, 0},         {"99:99", 99, 99, 0},
  };
  for (const Case& c : cases) {
    const Clock k = parseClock(c.time);
    EXPECT_EQ(k.hh, c.hh) << c.time;
    EXPECT_EQ(k.mm, c.mm) << c.time;
    EXPECT_EQ(k.ss, c.ss) << c.time;
  }
}

TEST(ChatParser, HeaderFieldsOfMatchedHeadersReadLikeTheClockParser) {
  // The parser reads the numbers of a matched header in place; they must be what parseClock reads.
  for (const char* hour : {"1", "09", "12", "23", "99"}) {
    for (const char* seconds : {"", ":05", ":59"}) {
      for (const char* half : {"", " a. m.", "a.m.", " PM", "pm", " a m", "\u2009p.\u2009m.", "\u3000P\u3000M"}) {
        const std::string time = std::string(hour) + ":30" + seconds + half;
        for (const std::string& line : {"[3/12/20, " + time + "] Juan: x", "3/12/20 " + time + " - Juan: x"}) {
          const auto header = matchMessageHeader(line);
          ASSERT_TRUE(header.has_value()) << line;
          ASSERT_EQ(header->time, time) << line;
          const detail::HeaderFields fast = detail::matchedHeaderFields(header->date, header->time);
          const detail::HeaderFields plain = detail::headerFields(header->date, header->time);
          EXPECT_EQ(std::tuple(fast.clock().hh, fast.clock().mm, fast.clock().ss),
                    std::tuple(plain.clock().hh, plain.clock().mm, plain.clock().ss))
              << line;
          EXPECT_EQ(fast.date().first, 3) << line;
        }
      }
    }
  }
}

TEST(ChatParser, DatesWithCarryOver) {
  struct Case {
    std::string date, time;
    DateOrder order;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"99/12/31", "10:00", DateOrder::DMY, "2099-12-31T10:00:00"},
      {"2020/25/03", "10:00", DateOrder::DMY, "2020-03-25T10:00:00"},
      {"25/12/20", "10:00", DateOrder::MDY, "2020-12-25T10:00:00"},
      {"31/04/20", "10:00", DateOrder::DMY, "2020-05-01T10:00:00"},
      {"12/03/20", "24:30", DateOrder::DMY, "2020-03-13T00:30:00"},
      {"12/00/20", "10:00", DateOrder::DMY, "2019-12-12T10:00:00"},
      {"00/03/20", "10:00", DateOrder::DMY, "2020-02-29T10:00:00"},
      {"3/12/20", "10:15 PM", DateOrder::MDY, "2020-03-12T22:15:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(local(parseMessageDate(c.date, c.time, c.order)), c.expected) << c.date << ' ' << c.time;
  }
}

TEST(ChatParser, OverlongDateNumbersSaturateInsteadOfOverflowing) {
  const CivilTime t = parseMessageFields("123456789012345/1/2", "10:00", DateOrder::DMY);
  EXPECT_EQ(t.year, 32767);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 2);
}

TEST(ChatParser, DetectsDateOrder) {
  struct Case {
    std::vector<std::string_view> dates;
    DateOrder order;
    bool ambiguous;
  };
  const std::vector<Case> cases = {
      {{"13/03/20", "03/14/20"}, DateOrder::DMY, false},    {{"05/01/20", "01/02/20"}, DateOrder::DMY, true},
      {{"01/05/20", "02/01/20"}, DateOrder::MDY, true},     {{"03/13/20", "03/14/20"}, DateOrder::MDY, false},
      {{"2020/01/05", "2020/02/01"}, DateOrder::DMY, true}, {{}, DateOrder::DMY, true},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> times(c.dates.size(), "10:00");
    const DetectedOrder d = detectDateOrder(c.dates, times);
    EXPECT_EQ(d.order, c.order);
    EXPECT_EQ(d.ambiguous, c.ambiguous);
  }
  const ParsedChat chat = parseChatText("13/03/20, 10:00 - A: x\n03/14/20, 10:00 - A: y\n");
  EXPECT_EQ(local(chat.messages[1].timestamp), "2020-03-14T10:00:00");
}

TEST(ChatParser, ForcedOrderRebuildsTimestampsAndKeepsDetection) {
  const std::string text = "05/01/20, 10:00 - A: x\n01/02/20, 10:00 - B: y\n";
  const ParsedChat detected = parseChatText(text);
  const ParsedChat forced = parseChatText(text, {DateOrder::MDY});
  EXPECT_EQ(detected.detectedDateOrder, DateOrder::DMY);
  EXPECT_EQ(forced.detectedDateOrder, DateOrder::DMY);
  EXPECT_EQ(forced.dateOrderAmbiguous, detected.dateOrderAmbiguous);
  EXPECT_EQ(local(forced.messages[0].timestamp), "2020-05-01T10:00:00");
  EXPECT_EQ(local(forced.messages[1].timestamp), "2020-01-02T10:00:00");
}

TEST(ChatParser, NoHeadersGiveAnEmptyAmbiguousChat) {
  const ParsedChat chat = parseChatText("hola\nchau\n");
  EXPECT_TRUE(chat.messages.empty());
  EXPECT_TRUE(chat.senders.empty());
  EXPECT_EQ(chat.detectedDateOrder, DateOrder::DMY);
  EXPECT_TRUE(chat.dateOrderAmbiguous);
}

TEST(ChatParser, RefusesTextsItsOffsetsCannotAddressInsteadOfWrappingThem) {
  EXPECT_TRUE(chatTextLengthFits(0));
  EXPECT_TRUE(chatTextLengthFits(MAX_ARENA_BYTES));
  EXPECT_FALSE(chatTextLengthFits(MAX_ARENA_BYTES + 1));
  EXPECT_FALSE(chatTextLengthFits(std::uint64_t{1} << 40));
  EXPECT_EQ(parseChatText(H + "Juan: hola").status, ParseStatus::Ok);
  if constexpr (sizeof(std::size_t) > 4) {
    // The length is refused before a single byte is read, so a view longer than its buffer is harmless.
    const char bytes[] = "12/03/20, 10:15 - Juan: hola";
    const std::string_view huge(bytes, static_cast<std::size_t>(MAX_ARENA_BYTES + 1));
    const ParsedChat chat = parseChatText(huge);
    EXPECT_EQ(chat.status, ParseStatus::TooLarge);
    EXPECT_TRUE(chat.messages.empty());
    EXPECT_TRUE(chat.senders.empty());
    EXPECT_TRUE(chat.textArena.empty());
  }
  static_assert(noexcept(parseChatText(std::string_view{})));
}

TEST(ChatParser, MalformedUtf8ReadsAsReplacementCharacters) {
  const ParsedChat chat = parseChatText(
      "12/03/20, 10:15 - Juan: a\xFF"
      "b\xE2\x82");
  ASSERT_EQ(chat.messages.size(), 1u);
  EXPECT_EQ(chat.textOf(chat.messages[0]),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(ChatParser, SystemNoticePhrases) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"CAMBIÓ EL ASUNTO", true},
      {"cambio el asunto", true},
      {"cambió el ícono de este grupo", true},
      {"cambió la imagen del grupo", true},
      {"changed this group's icon", true},
      {"creó este grupo", true},
      {"created group \"x\"", true},
      {"te añadió", true},
      {"Ana AÑADIÓ A Juan", true}, // Ñ (C3 91) where the phrase has ñ (C3 B1)
      {"you added Ana", true},
      {"eliminó a Ana del grupo", true},
      {"eliminó a  del grupo", false},
      {"eliminó a   del grupo", true},
      {"eliminó a del grupo", false},
      {"eliminó a Ana\ndel grupo", false},
      {"removed Ana from the group", true},
      {"se unieron mediante el enlace", true},
      {"ahora es admin", true},
      {"hola", false},
      {"código de seguridad", true},
      {"CÓDIGO DE SEGURIDAD", true},
      {"cifradas de extremo a extremo", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isSystemNotice(text), expected) << text;
}

TEST(ChatParser, ClassifiesByExtensionThenNameHints) {
  const std::vector<std::pair<std::string, MessageType>> cases = {
      {"a.JPEG", MessageType::Image}, {"a.tif", MessageType::Image},     {"x.oga", MessageType::Audio},
      {"x.3gp", MessageType::Video},  {"x.epub", MessageType::Doc},      {"IMG x", MessageType::Image},
      {"my-PTT", MessageType::Audio}, {"VID_1", MessageType::Doc},       {"a VID b", MessageType::Video},
      {"xDOCx", MessageType::Doc},    {"voice.bin", MessageType::Audio}, {"", MessageType::Doc},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(classifyAttachment(name), type) << name;
}

TEST(ChatParser, Links) {
  EXPECT_TRUE(containsLink("ver http://x"));
  EXPECT_TRUE(containsLink("HTTPS://X.org"));
  EXPECT_TRUE(containsLink("www.x"));
  EXPECT_FALSE(containsLink("www."));
  EXPECT_FALSE(containsLink("http:// x"));
  EXPECT_FALSE(containsLink("http://<x>"));
  EXPECT_FALSE(containsLink("ftp://x"));
}

// The parser reads lines through fast paths: a block-at-a-time copy that normalises on the way, and a
// header reader that works on the raw text. Both must agree with the plain operations on every line
// shape: each character that stops a block, at every position of a header and of bodies long enough to
// cross the 8- and 16-byte block edges, with every line ending.
TEST(ChatParser, FastLineReadingAgreesWithNormalisedLines) {
  const std::vector<std::string> stops = {
      "\xC3\xA9",         // U+00E9 é, a two-byte character that stays
      "\xC2\xBF",         // U+00BF ¿, the same with the lead byte of U+00A0
      "\xC2\xA0",         // U+00A0 no-break space, becomes a space
      NNBSP,              // U+202F, becomes a space
      LRM,                // U+200E, deleted
      "\xEF\xBB\xBF",     // U+FEFF, deleted
      "\xE2\x80\xA8",     // U+2028, a line terminator
      "\xE2\x80\x93",     // U+2013 en dash
      "\xE2\x80\x83",     // U+2003 em space, white space only decoding tells
      "\xF0\x9F\x98\x80", // U+1F600, a four-byte character
      "\r",
      "\t",
      "-",
      ":",
      "]",
      " ",
  };
  const std::vector<std::string> heads = {
      "",
      "12/03/20, 10:15 - ",
      "31.12-99, 23:59 - ",
      "[12/03/2020, 10:15:30] ",
      "3/12/20, 1:05 p. m. - ",
      std::string("[3/12/20, 10:15:30") + NNBSP + "a." + NNBSP + "m.] ",
      std::string("[14/01/21, 2:03:10") + NNBSP + "p." + NNBSP + "m.] ",
      "[14/01/21, 12:03:10 a. m.] ",
      "[14.01.21, 23:59:59] ",
      "12/03/20 10:15 \xE2\x80\x94 ",
      "[12/03/20, 10:15]",
      "12/03/20, 10:15 -",
      "12345/03/20, 10:15 - ",
  };
  const std::vector<std::string> fills = {"a", "\xC3\xA9"}; // plain letters, or accented ones only
  std::size_t fastHeaders = 0;
  for (const std::string& head : heads) {
    for (const std::string& fill : fills) {
      for (std::size_t length = 0; length <= 17; ++length) {
        std::string body = "J: ";
        for (std::size_t k = 0; k < length; ++k) body += fill;
        const std::string plainLine = head + body;
        for (std::size_t at = 0; at <= plainLine.size(); ++at) {
          for (const std::string& stop : stops) {
            // Only at character boundaries: the inserted character must not split another.
            if (at < plainLine.size() && (static_cast<unsigned char>(plainLine[at]) & 0xC0) == 0x80) continue;
            const std::string line = plainLine.substr(0, at) + stop + plainLine.substr(at);
            for (const std::string ending : {"\n", "\r\n", ""}) {
              const std::string text = ending.empty() ? line : line + ending + "12/03/20, 10:16 - Ana: x";
              // A CR just before the LF belongs to the line break.
              std::string content = line;
              if (ending == "\n" && content.back() == '\r') content.pop_back();
              const std::string where = "line " + line + " ending " + std::to_string(ending.size());
              std::string expected;
              normalizeLine(content, expected);
              const bool terminator =
                  content.find('\r') != std::string::npos || content.find("\xE2\x80\xA8") != std::string::npos;

              std::string out(text.size() + COPY_SLACK, '\0');
              const CopiedLine copied = copyNormalizedLine(text.data(), text.data() + text.size(), out.data(), true);
              ASSERT_FALSE(copied.malformed) << where;
              EXPECT_EQ(std::string(out.data(), copied.out), expected) << where;
              EXPECT_EQ(copied.contentEnd, text.data() + content.size()) << where;
              EXPECT_EQ(copied.next, ending.empty() ? nullptr : text.data() + line.size() + ending.size()) << where;
              EXPECT_EQ(copied.lineTerminator, terminator) << where;

              const PlainHeader fast = readLineStart(text.data(), text.data() + text.size());
              const auto reference = matchMessageHeader(expected);
              if (fast.kind == PlainHeader::Kind::Header) {
                ++fastHeaders;
                // The parser copies and checks the body itself: a terminator there undoes the header.
                std::string body;
                normalizeLine(content.substr(fast.bodyStart), body);
                const bool bodyEnds =
                    body.find('\r') != std::string::npos || body.find("\xE2\x80\xA8") != std::string::npos;
                ASSERT_EQ(reference.has_value(), !bodyEnds) << where;
                if (!reference) continue;
                EXPECT_EQ(reference->body, body) << where;
                const HeaderFields plain = matchedHeaderFields(reference->date, reference->time);
                const DateNumbers fd = fast.fields.date(), pd = plain.date();
                const Clock fc = fast.fields.clock(), pc = plain.clock();
                EXPECT_EQ(std::tuple(fd.first, fd.second, fd.third, fc.hh, fc.mm, fc.ss),
                          std::tuple(pd.first, pd.second, pd.third, pc.hh, pc.mm, pc.ss))
                    << where;
              } else if (fast.kind == PlainHeader::Kind::NotHeader) {
                EXPECT_FALSE(reference.has_value()) << where;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(fastHeaders, 0u);
}

TEST(ChatParser, CommonHeadersTakeTheFastPath) {
  const auto kindOf = [](const std::string& line) {
    return readLineStart(line.data(), line.data() + line.size()).kind;
  };
  EXPECT_EQ(kindOf("01/01/21, 09:04 - Caro: Che"), PlainHeader::Kind::Header);
  EXPECT_EQ(kindOf(std::string("[14/01/21, 2:03:10") + NNBSP + "a." + NNBSP + "m.] Lucía: hola"),
            PlainHeader::Kind::Header);
  EXPECT_EQ(kindOf("Hola, ¿cómo va?"), PlainHeader::Kind::NotHeader);
  EXPECT_EQ(kindOf(std::string(LRM) + "[14/01/21, 2:03:10] x"), PlainHeader::Kind::Unsure);
}

TEST(ChatParser, CopyStopsAtMalformedUtf8) {
  for (const std::string bad : {"\xFF", "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"}) {
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::string text = std::string(at, 'a') + bad + std::string(20, 'b');
      std::string out(text.size() + COPY_SLACK, '\0');
      EXPECT_TRUE(copyNormalizedLine(text.data(), text.data() + text.size(), out.data(), true).malformed) << at;
    }
  }
}

// The copy may go over the text it reads, trailing it by any gap: it must never overwrite a byte before
// reading it, nor write past the text, whatever the gap and wherever the line stops a block.
TEST(ChatParser, CopyInPlaceNeverOverwritesTextStillToRead) {
  const std::vector<std::string> stops = {"", "\xC3\xA9", "\xC2\xA0", NNBSP, LRM, "\r", "\xF0\x9F\x98\x80"};
  const std::string next = "\n12/03/20, 10:16 - Ana: lo que sigue, más de un bloque";
  for (std::size_t gap = 0; gap <= 20; ++gap) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (const std::string& stop : stops) {
        for (const std::string& ending : {next, std::string()}) {
          std::string line(length / 2, 'a');
          line.append(stop).append(length - length / 2, 'b');
          std::string text(gap, '-');
          text.append(line).append(ending);
          // A block of the text's exact size, so that a write past it shows under AddressSanitizer.
          char* const block = static_cast<char*>(std::malloc(text.size()));
          std::memcpy(block, text.data(), text.size());
          const CopiedLine copied = copyNormalizedLine(block + gap, block + text.size(), block, true);
          std::string expected; // a CR just before the LF belongs to the line break
          normalizeLine(!ending.empty() && stop == "\r" && length == 0 ? "" : line, expected);
          const std::string where = "gap " + std::to_string(gap) + " line " + line;
          EXPECT_EQ(std::string(block, copied.out), expected) << where;
          EXPECT_EQ(std::string(block + gap + line.size(), block + text.size()), ending) << where;
          std::free(block);
        }
      }
    }
  }
}

/// Whether two parses gave the same chat, byte for byte.
testing::AssertionResult sameChat(const ParsedChat& a, const ParsedChat& b) {
  if (a.status != b.status) return testing::AssertionFailure() << "status";
  if (std::string_view{a.textArena} != std::string_view{b.textArena}) {
    return testing::AssertionFailure() << "arena \"" << std::string_view{a.textArena} << "\" against \""
                                       << std::string_view{b.textArena} << '"';
  }
  if (a.senders != b.senders) return testing::AssertionFailure() << "senders";
  if (a.detectedDateOrder != b.detectedDateOrder || a.dateOrderAmbiguous != b.dateOrderAmbiguous) {
    return testing::AssertionFailure() << "date order";
  }
  if (a.messages.size() != b.messages.size()) return testing::AssertionFailure() << "message count";
  for (std::size_t i = 0; i < a.messages.size(); ++i) {
    const Message &x = a.messages[i], &y = b.messages[i];
    if (std::tie(x.type, x.hasAttachment, x.senderIndex, x.timestamp, x.text.offset, x.text.length) !=
            std::tie(y.type, y.hasAttachment, y.senderIndex, y.timestamp, y.text.offset, y.text.length) ||
        a.attachmentOf(x) != b.attachmentOf(y)) {
      return testing::AssertionFailure() << "message " << i;
    }
  }
  return testing::AssertionSuccess();
}

// A parse writes the arena over the text it reads (in a copy of the input, or in a block handed over).
// Every such parse must equal the reading of the text where the arena stays far behind (behind a long
// line, which is dropped before the first header) and, for malformed UTF-8, the reading of the text
// repaired as a whole first.
TEST(ChatParser, ParsesInPlaceAsFromASeparateCopy) {
  std::vector<std::string> texts = {
      "",
      "\n",
      H + "Juan: sin salto al final",
      "\xEF\xBB\xBF" + H + "Juan: con BOM\r\n" + H + "Ana: x\r\n",
      H + "Juan: marcas al final" + LRM + "\xE2\x81\xA6\xEF\xBB\xBF",
      H + "Juan: marcas\n" + LRM + LRM + LRM + LRM + LRM + LRM,
      // Bodies that shrink: no-break spaces and marks between plain runs, from the text's first line on.
      H + "Juan:\xC2\xA0" + "a" + LRM + "b" + NNBSP + "c" + LRM + LRM + "d\xC2\xA0\xC2\xA0" + "e fin\n" + H + "Ana: y",
      // A lone CR in the first header's body: no header after all, and the line was read over its start.
      H + "Juan: a\rb\n" + H + "Ana: x\n1/1/20, 1:05 - Juan: c\rd fin de la línea larga\nsigue",
      "1/1/20, 1:05 - J: corto\n1/1/20, 1:06 - J: uno\r" + std::string(80, 'z') + "\nmás",
      // A header start longer than the part kept aside: many spaces before the dash.
      "12/03/20, 10:15" + std::string(100, ' ') + "- Juan: lejos\n" + "12/03/20, 10:15" + std::string(70, ' ') +
          "- Ana: a\rb",
      // Malformed UTF-8 in the first line, a middle one, the last one (without LF), in a header start,
      // and bytes that grow threefold when repaired.
      H + "Juan: a\xFF" + "b\n" + H + "Ana: bien\n",
      H + "Juan: bien\n" + H + "Ana: mal \xE2\x82 aquí\r\nsigue\n" + H + "Juan: chau",
      H + "Juan: bien\n" + H + "Ana: mal al final \xC3",
      "12/03/20,\xA0 10:15 - Juan: x\n" + H + "Ana: y",
      H + "Juan: " + std::string(40, '\xFF') + "\n" + H + "Ana: y" + std::string(3, '\x80'),
      H + "Juan: x\n\xC0\xAF" + H + "Ana: y",
  };
  // Lines that end right at and around the 8- and 16-byte blocks of the copy.
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string text = H + "Juan: ";
    text.append(length, 'a').append("\n").append(length, 'b').append("\r\n").append(H).append("Ana: ");
    texts.push_back(text.append(length, 'c'));
  }
  // Short headers: near the text's start the arena trails the text by less than a block of the copy.
  for (const std::string head : {"1/1/20 1:05 - ", "1/1/20, 1:05 - ", "[1/1/20 1:05] ", "[1/1/20, 1:05:00] "}) {
    for (const std::string stop : {LRM, NNBSP, "\xC2\xA0", "\r", "\xC3\xA9"}) {
      for (std::size_t at : {0, 1, 7, 15}) {
        const std::string body = "J: " + std::string(30, 'a') + "\n" + std::string(30, 'b');
        std::string text = head;
        text.append(body, 0, at).append(stop).append(body, at).append(stop).append("\n").append(head).append("K: y");
        texts.push_back(text);
      }
    }
  }
  for (const std::string& text : texts) {
    const ParsedChat chat = parseChatText(text);
    ASSERT_EQ(chat.status, ParseStatus::Ok) << text;
    EXPECT_TRUE(sameChat(chat, parseChatText(std::string(text.size() + 64, 'x') + "\n" + text))) << text;
    EXPECT_TRUE(sameChat(chat, detail::parseValidChatText(sanitizeUtf8(text), {}))) << text;
    char* const block = text.empty() ? nullptr : static_cast<char*>(std::malloc(text.size()));
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    EXPECT_TRUE(sameChat(chat, parseChatTextInPlace(block, text.size()))) << text;
    // With the lists reserved for the most entries the text can hold, as the engine's page parses.
    const std::size_t maxEntries = detail::maxEntries(text);
    EXPECT_GE(maxEntries, chat.messages.size()) << text;
    char* const exact = text.empty() ? nullptr : static_cast<char*>(std::malloc(text.size()));
    if (!text.empty()) std::memcpy(exact, text.data(), text.size());
    EXPECT_TRUE(sameChat(chat, detail::parseInPlace(exact, text.size(), {}, true, maxEntries))) << text;
  }
}

TEST(ChatParser, ParsesInStepsAsInOneGo) {
  // Steps that end inside a header, a continuation line, a malformed sequence (whose repair moves the read to
  // a new block) and the date passes of an order the numbers do not tell.
  std::string ambiguous;
  for (int day = 1; day <= 12; ++day) {
    ambiguous += "0" + std::to_string(day % 9 + 1) + "/" + (day < 10 ? "0" : "") + std::to_string(day) + "/20, 10:0" +
                 std::to_string(day % 10) + " - " + (day % 2 ? "Ana" : "Juan") + ": día " + std::to_string(day) +
                 "\nsegunda línea\n";
  }
  const std::vector<std::string> texts = {
      "",
      "sin encabezados\n",
      ambiguous,
      H + "Juan: hola\n" + H + "Ana: IMG-0001.jpg (archivo adjunto)\nsigue\n" + "13/03/20, 10:16 - Juan: chau",
      H + "Juan: a\xFF" + "b\n" + H + "Ana: mal \xE2\x82 aquí\r\nsigue\n" + ambiguous,
  };
  const std::size_t budgets[] = {1, 3, 17, 64, 1000, SIZE_MAX};
  for (const std::string& text : texts) {
    for (const std::optional<DateOrder> order : {std::optional<DateOrder>{}, std::optional{DateOrder::MDY}}) {
      const ParsedChat whole = parseChatText(text, {order});
      for (const std::size_t budget : budgets) {
        ChatParse apart = ChatParse::apart(text, {order});
        std::size_t steps = 1;
        while (!apart.step(budget)) ++steps;
        const ParsedChat stepped = apart.finish();
        EXPECT_TRUE(sameChat(whole, stepped)) << budget << ": " << text;
        EXPECT_EQ(whole.detectedDateOrder, stepped.detectedDateOrder) << budget;
        EXPECT_EQ(whole.dateOrderAmbiguous, stepped.dateOrderAmbiguous) << budget;
        if (budget == 1) EXPECT_GT(steps, whole.messages.size()) << "a step per byte at least: " << text;

        char* const block = text.empty() ? nullptr : static_cast<char*>(std::malloc(text.size()));
        if (!text.empty()) std::memcpy(block, text.data(), text.size());
        ChatParse inPlace = ChatParse::inPlace(block, text.size(), {order});
        while (!inPlace.step(budget)) {
        }
        EXPECT_TRUE(sameChat(whole, inPlace.finish())) << budget << ": " << text;
      }
      // Dropped half-way, a parse frees what it holds, the block it took over too (the sanitizer build checks).
      char* const block = static_cast<char*>(std::malloc(ambiguous.size()));
      std::memcpy(block, ambiguous.data(), ambiguous.size());
      ChatParse dropped = ChatParse::inPlace(block, ambiguous.size(), {order});
      EXPECT_FALSE(dropped.step(40));
    }
  }
}

TEST(ChatParser, MaxEntriesCountsTheLinesThatMayOpenAnEntry) {
  // Every line start that may be a header's: the text's own, and each after a line feed that is followed by
  // "[", a digit or a non-ASCII byte. Line feeds at every place of an eight-byte word, bytes next to '\n' in
  // value (their tests must not leak into the feed's), and the text's last byte.
  auto reference = [](std::string_view text) {
    auto mayOpen = [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b == '[' || (b >= '0' && b <= '9') || b >= 0x80;
    };
    std::size_t n = !text.empty() && mayOpen(text[0]) ? 1 : 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) n += text[i] == '\n' && mayOpen(text[i + 1]);
    return n;
  };
  const std::string alphabet("\n\n\n[1a\x0B\x09\x8A\xC3\x00\xFF", 12);
  std::uint32_t seed = 12345;
  for (int round = 0; round < 4000; ++round) {
    std::string text(round % 41, ' ');
    for (char& c : text) {
      seed = seed * 1664525u + 1013904223u;
      c = alphabet[(seed >> 16) % alphabet.size()];
    }
    EXPECT_EQ(detail::maxEntries(text), reference(text)) << round;
    // The same count taken in two pieces, split anywhere.
    const std::size_t split = (seed >> 8) % (text.size() + 1);
    EXPECT_EQ(detail::entryLinesIn(text, 0, split) + detail::entryLinesIn(text, split, text.size()), reference(text))
        << round << " split at " << split;
  }
}

TEST(ChatParser, HeaderWhoseBodyHoldsACarriageReturnJoinsTheEntryBefore) {
  const ParsedChat chat = parseChatText("1/1/20, 1:05 - J: uno\n1/1/20, 1:06 - J: a\xC2\xA0\rb\n1/1/20, 1:07 - J: dos");
  EXPECT_EQ(simplify(chat).size(), 2u);
  EXPECT_EQ(chat.textOf(chat.messages[0]), "uno\n1/1/20, 1:06 - J: a \rb");
  EXPECT_EQ(chat.textOf(chat.messages[1]), "dos");
}

TEST(ChatParser, MalformedUtf8IsRepairedFromWhereItStarts) {
  const ParsedChat chat = parseChatText(H + "Juan: bien\n" + H + "Ana: a\xFF\xFE" + LRM + "b\n" + H + "Juan: \xC3");
  ASSERT_EQ(chat.messages.size(), 3u);
  EXPECT_EQ(chat.textOf(chat.messages[0]), "bien");
  EXPECT_EQ(chat.textOf(chat.messages[1]),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(chat.textOf(chat.messages[2]), "\xEF\xBF\xBD");
  EXPECT_EQ(chat.senders, (std::vector<std::string>{"Juan", "Ana"}));
}

} // namespace
} // namespace charlario
