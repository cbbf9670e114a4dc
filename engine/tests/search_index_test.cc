// The search index of a chat: built from a parsed chat (texts read in place) and from raw keys, scanned and
// through its gram postings, whole and piece by piece, against the plain key-by-key search.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"
#include "charlario/search_text.h"
#include "detail/search_grams.h"
#include "search_reference.h"

namespace charlario {
namespace {

using testing::ReferenceSearch;

// Gathers one query's hits into a fresh vector, so each expectation compares exactly what `find`
// gave for that query.
std::vector<std::uint32_t> findAll(const SearchIndex& index, std::string_view query) {
  std::vector<std::uint32_t> out;
  index.find(query, out);
  return out;
}

TEST(SearchIndex, FindsMessagesWhoseKeyContainsTheQuery) {
  // text LF sender LF attachment, one raw key per message.
  const std::string_view keys[] = {"Hola\nJuan Pérez\n", "¿Cómo andás?\nAna\n", "\nAna\nIMG-0001.JPG", "ahola\nBeto\n",
                                   "\nSistema\n"};
  // Key i spans offsets[i] to offsets[i + 1] in `raw`, so the five keys need six offsets, starting
  // at 0 and each later one at a key's end.
  std::string raw;
  std::vector<std::uint32_t> offsets{0};
  for (const std::string_view k : keys) {
    raw += k;
    offsets.push_back(static_cast<std::uint32_t>(raw.size()));
  }
  // The count passed is the number of keys, one less than the number of offsets.
  const SearchIndex index = SearchIndex::fromRawKeys(raw, offsets.data(), std::size(keys));
  ASSERT_EQ(index.size(), 5u);
  // The raw key is normalised on the way in: "Hola" becomes "hola" and "Pérez" becomes "perez",
  // while its LF separators stay.
  EXPECT_EQ(index.keyOf(0), "hola\njuan perez\n");
  // "hola" also hits 3 through "ahola". "hola juan" misses because text and sender are joined by
  // LF, not a space. "hola\njuan" hits because a raw key is searched whole, separator included.
  // "\n" hits every key because each holds a separator, and the empty query hits none.
  const std::pair<std::string_view, std::vector<std::uint32_t>> cases[] = {
      {"hola", {0, 3}},
      {"perez", {0}},
      {"juan", {0}},
      {"hola juan", {}},
      {"hola\njuan", {0}},
      {"ana", {1, 2}},
      {"jpg", {2}},
      {"como andas", {1}},
      {"", {}},
      {"\n", {0, 1, 2, 3, 4}},
      {"zzz", {}},
      {std::string_view("\n\0", 2), {}}, // never across two keys
  };
  for (const auto& [query, want] : cases) EXPECT_EQ(findAll(index, query), want) << query;

  // The candidates hold an id past the five keys (9) and a duplicate (0). Of those holding "a",
  // the answer keeps 0, 2 and 3, once each and ascending. Keys 1 and 4 also hold "a" but are not
  // candidates.
  const std::uint32_t candidates[] = {3, 9, 0, 2, 0};
  std::vector<std::uint32_t> among;
  index.findAmong("a", candidates, std::size(candidates), among);
  EXPECT_EQ(among, (std::vector<std::uint32_t>{0, 2, 3}));
}

TEST(SearchIndex, AgreesWithKeyByKeySearchOnRandomChats) {
  // The seed goes into every failure message so a failing chat can be rebuilt.
  const unsigned seed = 20240611;
  std::mt19937 rng(seed);
  // The words are pasted back to back with no space between them, so keys hold runs across words
  // and, through "\n", several LFs each.
  const std::string_view words[] = {"ana", "Ñandú", "casa", "CASA", "aa", "a", "x", "ΟΔΟΣ", "😀", "\n"};
  std::string raw;
  std::vector<std::uint32_t> offsets{0};
  for (int m = 0; m < 300; ++m) {
    // Zero to four words per message, so empty keys occur.
    const int n = static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) raw += words[rng() % std::size(words)];
    offsets.push_back(static_cast<std::uint32_t>(raw.size()));
  }
  const SearchIndex index = SearchIndex::fromRawKeys(raw, offsets.data(), offsets.size() - 1);
  // The queries are in normal form. "casaa" and "😀a" can only match across two pasted words, and
  // "x\nx" only across an LF.
  for (const std::string_view q : {"a", "aa", "ana", "nandu", "casaa", "οδος", "😀a", "x\nx", "s"}) {
    std::vector<std::uint32_t> want;
    // The expected answer is a plain substring search over the index's own normalised keys.
    for (std::uint32_t i = 0; i < index.size(); ++i) {
      if (index.keyOf(i).find(q) != std::string_view::npos) want.push_back(i);
    }
    EXPECT_EQ(findAll(index, q), want) << "seed " << seed << ", query " << q;
  }
}

// Offsets that go backwards, that end past the 3 bytes of raw text, or that are null each give an
// index of size zero.
TEST(SearchIndex, RejectsMalformedOffsets) {
  const std::uint32_t backwards[] = {0, 3, 2};
  EXPECT_EQ(SearchIndex::fromRawKeys("abc", backwards, 2).size(), 0u);
  const std::uint32_t beyond[] = {0, 9};
  EXPECT_EQ(SearchIndex::fromRawKeys("abc", beyond, 1).size(), 0u);
  EXPECT_EQ(SearchIndex::fromRawKeys("abc", nullptr, 1).size(), 0u);
}

/// A dash-layout export of `lines` ("Sender: text", or a notice without a colon), a minute apart; an LF in
/// a line makes a continuation line.
std::string exportOf(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Hour 10 + i / 60 % 10 and minute 10 + i % 50. For example, i = 61 gives the prefix "1/2/20,
    // 11:21 - ".
    text += "1/2/20, " + std::to_string(10 + i / 60 % 10) + ":" + std::to_string(10 + i % 50) + " - " + lines[i] + "\n";
  }
  return text;
}

// Wraps `findAmong` so the candidates can be written as a braced list.
std::vector<std::uint32_t> findAmong(const SearchIndex& index, std::string_view query,
                                     const std::vector<std::uint32_t>& candidates) {
  std::vector<std::uint32_t> out;
  index.findAmong(query, candidates.data(), candidates.size(), out);
  return out;
}

TEST(SearchIndex, FindsInAParsedChatWhatTheKeysHold) {
  const ParsedChat chat = parseChatText(exportOf({
      "Juan Pérez: Hola",                        // 0
      "Ana: ¿Cómo andás?",                       // 1
      "Ana: <adjunto: IMG-0001.JPG>",            // 2
      "Beto: ahola",                             // 3
      "Lucía: Estambul es İSTANBUL",             // 4: U+0130
      "Beto: línea uno\nsegunda LÍNEA",          // 5
      "Juan Pérez cambió el asunto a \"Asado\"", // 6: a notice, no sender
      "Σοφία: ΟΔΟΣ 😀 fin",                       // 7: a word-final capital sigma
      "Beto: mirá <adjunto: Ñandú.JPG> che",     // 8
  }));
  // Nine lines give nine messages: the two-line text of 5 stays one message, and the notice 6
  // counts as one.
  ASSERT_EQ(chat.messages.size(), 9u);
  const SearchIndex index = SearchIndex::build(chat);
  ASSERT_EQ(index.size(), 9u);
  EXPECT_EQ(index.keyOf(0), "hola\njuan perez\n");
  // The attachment reference is cut out of the text, leaving two spaces in "mira  che". Its name
  // is the third part, normalised to "nandu.jpg". Message 0 has no attachment, so its key ends
  // with the empty part after the LF.
  EXPECT_EQ(index.keyOf(8), "mira  che\nbeto\nnandu.jpg");
  // Unlike the raw-key index above, a parsed chat's query with LF only matches inside one part.
  // "uno\nsegunda" hits because the LF is in the text itself, while "ahola\nbeto" misses.
  const std::pair<std::string_view, std::vector<std::uint32_t>> cases[] = {
      {"hola", {0, 3}},
      {"perez", {0, 6}}, // the sender of 0; the notice 6 names Juan Pérez in its text
      {"juan", {0, 6}},
      {"hola juan", {}},
      {"ana", {1, 2}},
      {"jpg", {2, 8}},
      {"como andas", {1}},
      {"istanbul", {4}},
      {"linea", {5}},
      {"uno\nsegunda", {5}}, // an LF inside one text
      {"asado", {6}},
      {"οδος", {7}},
      {"ος 😀", {7}},
      {"σοφια", {7}},
      {"nandu.jpg", {8}},
      {"mira  che", {8}}, // the text around the attachment reference
      {"", {}},
      {"zzz", {}},
      // Across the arena's layout: texts back to back, each after its sender's name.
      {"holaana", {}},
      {"hola\n", {}},
      {"ana: ", {}},
      {"beto: ahola", {}},
      {"che\n", {}},
      {"jpgche", {}},
      {"ahola\nbeto", {}}, // across the separator of the key: parts are searched one by one
  };
  const ReferenceSearch reference(chat);
  for (const auto& [query, want] : cases) {
    EXPECT_EQ(findAll(index, query), want) << query;
    EXPECT_EQ(findAll(index, query), reference.findInParts(query)) << query;
    // Every id 0 to 8, given in descending order: the answer must still come back ascending.
    std::vector<std::uint32_t> every(9);
    for (std::uint32_t i = 0; i < 9; ++i) every[i] = 8 - i;
    EXPECT_EQ(findAmong(index, query, every), want) << query;
    std::vector<std::uint32_t> among;
    // The expected hits among the candidates {7, 0, 3, 3, 99} are `want` cut down to 0, 3 and 7.
    // The repeated 3 and the out-of-range 99 must add nothing.
    for (const std::uint32_t i : want) {
      if (i == 0 || i == 3 || i == 7) among.push_back(i);
    }
    EXPECT_EQ(findAmong(index, query, {7, 0, 3, 3, 99}), among) << query;
  }
}

TEST(SearchIndex, KeepsNoCopyOfTextsThatReadAsTheyStand) {
  std::vector<std::string> lines;
  lines.reserve(2000);
  // Two thousand messages of one shape from one sender, numbered so that one text alone holds
  // "1999".
  for (int i = 0; i < 2000; ++i)
    lines.push_back("Ana: Che, nos vemos a las " + std::to_string(i) + " en la esquina 😀 ¿dale?");
  const ParsedChat chat = parseChatText(exportOf(lines));
  const SearchIndex index = SearchIndex::build(chat);
  const std::size_t arena = std::string_view{chat.textArena}.size();
  // The index must stay under a quarter of the arena's bytes, too little to hold a copy of the
  // texts.
  EXPECT_LT(index.memoryBytes(), arena / 4);
  // Only message 1999 holds "las 1999 en".
  EXPECT_EQ(findAll(index, "las 1999 en").size(), 1u);
  // Every message hits through its sender's name "Ana".
  EXPECT_EQ(findAll(index, "ana").size(), 2000u);
}

TEST(SearchIndex, BytesToBuildIsWhatTheBuildAllocates) {
  const ParsedChat chat = parseChatText(exportOf(
      {"Ana: hola", "Lucía: canción", "Beto: <adjunto: FOTO.jpg>", "Beto: <adjunto: Ñ.jpg>", "aviso del sistema"}));
  const SearchIndex index = SearchIndex::build(chat);
  // The index object's own size is taken off, leaving the bytes it allocated.
  const std::size_t held = index.memoryBytes() - sizeof(SearchIndex);
  const std::size_t planned = SearchIndex::bytesToBuild(chat);
  // The plan is a lower bound on the allocation and may fall short of it by at most 64 bytes.
  EXPECT_LE(planned, held);
  EXPECT_LE(held, planned + 64); // strings round their capacity up
}

TEST(SearchIndex, NeedsNeitherTheMessagesNorTheSendersOnceBuilt) {
  ParsedChat chat = parseChatText(exportOf({"Ana María: hola", "Lucía: canción", "Ana María: <adjunto: x.jpg>"}));
  const SearchIndex index = SearchIndex::build(chat);
  // Swapping with empty vectors frees the messages and the senders, while the chat's text arena
  // stays.
  std::vector<Message>().swap(chat.messages);
  std::vector<std::string>().swap(chat.senders);
  // Sender names and the attachment name still hit, so the index must hold those parts itself.
  EXPECT_EQ(findAll(index, "ana maria"), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(findAll(index, "cancion"), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(findAll(index, "x.jpg"), (std::vector<std::uint32_t>{2}));
}

/// A random chat export: senders and texts mixing ASCII, accents, capitals of several scripts, marks,
/// emoji, attachments with odd names and multi-line texts.
std::string randomExport(std::mt19937& rng, std::size_t messages, std::size_t senderCount) {
  // The words include decomposed forms, capitals of several scripts, lone marks, colons, dashes
  // and a date-like word that might confuse the line parser.
  static const std::string_view WORDS[] = {"hola",     "Hola",
                                           "HOLA",     "canción",
                                           "CANCIÓN",  "cancio\u0301n",
                                           "ñandú",    "ÑANDÚ",
                                           "İstanbul", "ISTANBUL",
                                           "ΟΔΟΣ",     "οδος",
                                           "Σ",        "ΑΣ'",
                                           "😀",        "¿qué?",
                                           "¡sí!",     "ß",
                                           "\u1E9E",   "가",
                                           "\u01C5",   "\u216B",
                                           "\u212A",   "K",
                                           "\uFB01",   "\uFFFD",
                                           "x",        "a",
                                           "aa",       "A",
                                           "ab:",      "www.a.com",
                                           "e\u0301",  "\u05E9\u05C1\u05BC",
                                           "ДА",       "i\u0307",
                                           "  ",       "1/2/20",
                                           "-",        "\u034F"};
  static const std::string_view NAMES[] = {"IMG-0001.JPG", "ÑANDÚ final.pdf", "ΟΔΟΣ.opus", "a\u0301.jpg", "😀.mp4",
                                           "x:y.jpg",      "Ana.jpg",         "HOLA.JPG",  "가.doc"};
  static const std::string_view FIRST[] = {"Ana",   "ANA",     "Juan Pérez", "Lucía",    "Σοφία",
                                           "İlker", "😀 Emoji", "Beto",       "ana maría"};
  std::vector<std::string> senders;
  // The first nine senders take FIRST's names as they are. Later ones get their number appended,
  // so s = 9 gives "Ana 9" and s = 10 gives "ANA 10".
  for (std::size_t s = 0; s < senderCount; ++s) {
    senders.push_back(std::string(FIRST[s % std::size(FIRST)]) + (s < std::size(FIRST) ? "" : " " + std::to_string(s)));
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < messages; ++i) {
    std::string text;
    // Zero to five words, joined by LF one time in eight and by a space otherwise.
    for (int w = static_cast<int>(rng() % 6); w > 0; --w) {
      if (!text.empty()) text += rng() % 8 == 0 ? "\n" : " ";
      text += WORDS[rng() % std::size(WORDS)];
    }
    // One message in five gets an attachment reference.
    if (rng() % 5 == 0) text += std::string(" <adjunto: ") + std::string(NAMES[rng() % std::size(NAMES)]) + ">";
    if (text.empty() && senders.size() > 1000) text = "x"; // an empty text would read as a notice
    // Notices come one line in twelve, and only when there are at most 1000 senders.
    if (senders.size() <= 1000 && rng() % 12 == 0) {
      lines.push_back(text.empty() ? "aviso" : text); // a notice: no sender
    } else {
      // Many senders are taken in turn (and no notices come between), so that each one writes.
      lines.push_back(senders[senders.size() > 1000 ? i % senders.size() : rng() % senders.size()] + ": " + text);
    }
  }
  return exportOf(lines);
}

/// Queries cut from what the chat holds: its raw arena (across the layout's seams) and its keys (across
/// their separators), normalised, plus a few fixed ones.
std::vector<std::string> queriesFor(std::mt19937& rng, const ParsedChat& chat, const ReferenceSearch& reference,
                                    int cuts) {
  // Fixed queries: single bytes, normalised words, a jamo, LF, and "ana: h", which could only
  // match across a sender and its text.
  std::vector<std::string> queries = {"a", "hola", "cancion", "istanbul", "οδος", "ος",    "σ", "i",
                                      "😀", "?",    "ß",       "k",        "ana",  "perez", ":", " ",
                                      "x", "jpg",  "\u1100",  "\uFFFD",   "\n",   "ana: h"};
  const std::string_view arena{chat.textArena};
  for (int k = 0; k < cuts && !arena.empty(); ++k) {
    // A cut of 1 to 12 raw arena bytes, normalised. It can start or end inside a UTF-8 sequence
    // and span where one text meets the next.
    const std::size_t at = rng() % arena.size();
    queries.push_back(normalizeForSearch(arena.substr(at, 1 + rng() % 12)));
  }
  // Cuts of 1 to 10 bytes from normalised keys, which can span the LF between parts or split a
  // character.
  for (int k = 0; k < cuts && reference.size() > 0; ++k) {
    const std::string& key = reference.keyOf(rng() % reference.size());
    // Empty keys are skipped, since `rng() % key.size()` would divide by zero.
    if (key.empty()) continue;
    const std::size_t at = rng() % key.size();
    queries.push_back(key.substr(at, 1 + rng() % 10));
  }
  return queries;
}

void checkAgainstReference(const ParsedChat& chat, std::mt19937& rng, const std::string& context, int cuts = 40,
                           bool grams = false) {
  SearchIndex index = SearchIndex::build(chat);
  // With `grams`, the gram postings are built too, so the same queries also run through them.
  if (grams) {
    detail::GramScratch scratch;
    index.buildGrams(scratch);
  }
  const ReferenceSearch reference(chat);
  ASSERT_EQ(index.size(), reference.size()) << context;
  for (std::size_t i = 0; i < index.size(); ++i) ASSERT_EQ(index.keyOf(i), reference.keyOf(i)) << context << ", " << i;
  for (const std::string& query : queriesFor(rng, chat, reference, cuts)) {
    const std::vector<std::uint32_t> want = reference.findInParts(query);
    // A query without LF cannot span two parts, so the per-part answer must equal the whole-key
    // answer.
    if (query.find('\n') == std::string::npos) ASSERT_EQ(want, reference.find(query)) << context;
    ASSERT_EQ(findAll(index, query), want) << context << ", query " << query;
    // A few candidates (one search each), and many (one scan, then the intersection).
    for (const std::size_t many : {std::size_t{3}, index.size()}) {
      std::vector<std::uint32_t> candidates;
      for (std::size_t k = 0; k < many; ++k)
        candidates.push_back(static_cast<std::uint32_t>(rng() % (index.size() + 2)));
      // Sized size + 2 so the out-of-range ids can be marked too. The expected answer is then
      // `want` filtered, so it stays ascending and free of repeats.
      std::vector<char> chosen(index.size() + 2);
      for (const std::uint32_t i : candidates) chosen[i] = 1;
      std::vector<std::uint32_t> among;
      for (const std::uint32_t i : want) {
        if (chosen[i]) among.push_back(i);
      }
      ASSERT_EQ(findAmong(index, query, candidates), among) << context << ", query " << query;
    }
  }
}

// Sixty random chats of up to 80 messages and 9 senders, each checked with and without gram
// postings.
TEST(SearchIndex, AgreesWithTheKeysOnRandomParsedChats) {
  const unsigned seed = 20261216;
  std::mt19937 rng(seed);
  for (int round = 0; round < 60; ++round) {
    const ParsedChat chat = parseChatText(randomExport(rng, 1 + rng() % 80, 1 + rng() % 9));
    checkAgainstReference(chat, rng, "seed " + std::to_string(seed) + ", round " + std::to_string(round));
    checkAgainstReference(chat, rng, "postings, seed " + std::to_string(seed) + ", round " + std::to_string(round), 40,
                          true);
  }
}

// Over 65,535 senders, so sender ids cannot fit in sixteen bits. Only four cuts per kind keep the
// large chat quick.
TEST(SearchIndex, AgreesWithTheKeysWithMoreSendersThanSixteenBitsHold) {
  std::mt19937 rng(65536);
  const ParsedChat chat = parseChatText(randomExport(rng, 70'000, 70'000));
  ASSERT_GT(chat.senders.size(), 65'535u);
  checkAgainstReference(chat, rng, "seed 65536", 4);
  checkAgainstReference(chat, rng, "postings, seed 65536", 4, true);
}

// The same helper for the incremental index.
std::vector<std::uint32_t> findAll(const ChatSearchIndex& index, std::string_view query) {
  std::vector<std::uint32_t> out;
  index.find(query, out);
  return out;
}

/// The index built up to `steps` steps (all of them with a large number).
void buildSteps(ChatSearchIndex& index, std::size_t steps) {
  // The loop body is empty: `buildStep` does the work and returns false once nothing is left.
  for (std::size_t k = 0; k < steps && index.buildStep(); ++k) {
  }
}

TEST(GramPostings, GivesEveryIdOfEachFormAtOnceAsTheWalkDoes) {
  // 70 messages: "a" in all (absent ids: none), "b" in all but every 16th (absent ids), "c" in every other (a
  // bitset), "d" in two (a list).
  constexpr std::uint32_t SIZE = 70;
  // "a" is in all 70 messages. "b" is absent from 3, 19, 35, 51 and 67, so 65 hold it. "c" is in
  // the 35 even ids, and "d" is in 5 and 69 only.
  auto partOf = [](std::uint32_t m) {
    std::string part = "a";
    if (m % 16 != 3) part += " b";
    if (m % 2 == 0) part += " c";
    if (m == 5 || m == 69) part += " d";
    return part;
  };
  detail::GramScratch scratch;
  // The two passes go in this order: count every message, then fill with the same parts. The
  // scratch carries the counts from one pass to the other.
  detail::GramPostings::startCount(scratch, SIZE);
  for (std::uint32_t m = 0; m < SIZE; ++m) detail::GramPostings::count(scratch, m, partOf(m));
  detail::GramPostings::finishCount(scratch);
  detail::GramPostings grams = detail::GramPostings::start(scratch);
  for (std::uint32_t m = 0; m < SIZE; ++m) grams.fill(scratch, m, partOf(m));
  grams.finish(scratch);
  const std::pair<char, detail::Posting::Kind> cases[] = {
      {'a', detail::Posting::ABSENT}, {'b', detail::Posting::ABSENT}, {'c', detail::Posting::BITS},
      {'d', detail::Posting::LIST},   {'z', detail::Posting::EMPTY},
  };
  for (const auto& [byte, kind] : cases) {
    const detail::Posting posting = grams.posting(detail::gramKey(static_cast<unsigned char>(byte)));
    ASSERT_EQ(posting.kind, kind) << byte;
    // Both lists start with 7, so appending must keep what was there. The ids found are then 70,
    // 65, 35, 2 and 0 for the five bytes.
    std::vector<std::uint32_t> walked{7}; // what the list held before is kept
    detail::PostingWalk walk(posting, SIZE);
    for (std::uint32_t id = walk.next(); id != detail::NO_ID; id = walk.next()) walked.push_back(id);
    std::vector<std::uint32_t> appended{7};
    detail::appendPostingIds(posting, SIZE, appended);
    EXPECT_EQ(appended, walked) << byte;
    EXPECT_EQ(appended.size() - 1, posting.count) << byte;
  }
}

TEST(ChatSearchIndex, FindsAChatsFirstMessage) {
  const ParsedChat one = parseChatText("03/08/21, 12:30 - Ana: zanahoria\n");
  ChatSearchIndex index(one);
  // One step already makes the one-message chat searchable.
  buildSteps(index, 1);
  ASSERT_TRUE(index.searchable());
  EXPECT_EQ(findAll(index, "zanahoria"), (std::vector<std::uint32_t>{0}));
  buildSteps(index, 99);
  ASSERT_TRUE(index.complete());
  EXPECT_EQ(findAll(index, "zanahoria"), (std::vector<std::uint32_t>{0}));
}

TEST(ChatSearchIndex, AnswersQueriesAsTheKeysDoAtEveryStageOfItsBuild) {
  const ParsedChat chat = parseChatText(exportOf({
      "Juan Pérez: Mañana arranco temprano",                    // 0: the first message
      "Lucía: che, ¿vamos?",                                    // 1
      "Ana: <adjunto: 00000012-PHOTO-2020-03-12-10-15-30.jpg>", // 2
      "Ana: Miren https://ejemplo.com.ar/nota?id=99 jajaja",    // 3
      "Juan Pérez: ÑANDÚ\n y un zapallo",                       // 4: two lines
      "Los mensajes están cifrados",                            // 5: a notice
      "Lucía: CHE",                                             // 6
      "Beto: x",                                                // 7
      "Beto: mañana nos vemos, chau",                           // 8: the last message
  }));
  ASSERT_EQ(chat.messages.size(), 9u);
  const ReferenceSearch reference(chat);
  // "lucia: che" misses because a sender and its text are separate parts.
  const std::pair<std::string_view, std::vector<std::uint32_t>> cases[] = {
      {"a", {0, 1, 2, 3, 4, 5, 6, 8}}, // one byte: most texts and three senders
      {"x", {7}},                      // one byte, one message
      {"ch", {1, 6, 8}},               // two bytes
      {"che", {1, 6}},                 // three bytes, any case
      {"manana", {0, 8}},              // accents and ñ
      {"juan", {0, 4}},                // a sender: all of his messages
      {"perez", {0, 4}},
      {"jpg", {2}}, // an attachment name
      {"photo-2020", {2}},
      {"nota?id=99", {3}}, // inside a link
      {"ejemplo.com.ar/nota", {3}},
      {"nandu\n y", {4}}, // across a line break of one text
      {"temprano", {0}},  // the end of the first text
      {"chau", {8}},      // the end of the last one
      {"lucia: che", {}}, // never across a sender and its text
      {"cifrados", {5}},  // a notice
      {"zapallito", {}},
      {"q", {}}, // a byte no message holds
  };
  // Pieces of 1, 2, 4 and the default size of messages, so partial builds stop at different
  // messages.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4}, ChatSearchIndex::PIECE_MESSAGES}) {
    ChatSearchIndex index(chat, piece);
    // Before any step, even a byte most messages hold finds nothing.
    EXPECT_EQ(findAll(index, "a"), std::vector<std::uint32_t>{}) << "nothing is built yet";
    // The cases are checked after every step that leaves the index searchable, then a further step
    // runs. The loop ends when `buildStep` reports that nothing is left.
    for (std::size_t step = 0;; ++step) {
      if (index.searchable()) {
        for (const auto& [query, want] : cases) {
          const std::string context =
              "piece " + std::to_string(piece) + ", step " + std::to_string(step) + ", " + std::string(query);
          // The reference is checked against the hand-written answers first, so a failure below
          // points at the index.
          ASSERT_EQ(reference.find(query), want) << context;
          EXPECT_EQ(findAll(index, query), want) << context;
          std::vector<std::uint32_t> first;
          // `hits` returns the full count but fills at most the limit's number of lowest ids. For
          // "a" that is 8, with first = {0, 1}.
          EXPECT_EQ(index.hits(query, 2, first), want.size()) << context;
          EXPECT_EQ(first,
                    std::vector<std::uint32_t>(want.begin(), want.begin() + std::min<std::size_t>(2, want.size())))
              << context;
          // The candidates include a repeated 3 and an id, 40, past the nine messages.
          const std::uint32_t candidates[] = {8, 0, 3, 3, 40};
          std::vector<std::uint32_t> among, wantAmong;
          index.findAmong(query, candidates, std::size(candidates), among);
          for (const std::uint32_t i : want) {
            if (i == 0 || i == 3 || i == 8) wantAmong.push_back(i);
          }
          EXPECT_EQ(among, wantAmong) << context;
        }
      }
      if (!index.buildStep()) break;
    }
    ASSERT_TRUE(index.complete());
    // Once complete, every key matches the reference's key.
    for (std::size_t i = 0; i < chat.messages.size(); ++i) EXPECT_EQ(index.keyOf(i), reference.keyOf(i));
  }
}

TEST(ChatSearchIndex, AgreesWithTheKeysOnRandomChatsAcrossPieces) {
  const unsigned seed = 20261217;
  std::mt19937 rng(seed);
  for (int round = 0; round < 40; ++round) {
    const ParsedChat chat = parseChatText(randomExport(rng, 1 + rng() % 120, 1 + rng() % 9));
    const ReferenceSearch reference(chat);
    // Piece sizes run from 1 to 40, so a piece can be smaller or larger than the whole chat.
    ChatSearchIndex index(chat, 1 + rng() % 40);
    while (index.buildStep()) {
    }
    const std::string context = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
    for (const std::string& query : queriesFor(rng, chat, reference, 30)) {
      const std::vector<std::uint32_t> want = reference.findInParts(query);
      ASSERT_EQ(findAll(index, query), want) << context << ", query " << query;
      std::vector<std::uint32_t> first;
      // A limit of 0 to 4. A limit of 0 leaves `first` empty while the count stays full.
      const std::size_t limit = rng() % 5;
      ASSERT_EQ(index.hits(query, limit, first), want.size()) << context << ", query " << query;
      ASSERT_EQ(first, std::vector<std::uint32_t>(want.begin(), want.begin() + std::min(limit, want.size())))
          << context << ", query " << query;
    }
  }
}

TEST(ChatSearchIndex, FromRawKeysAnswersAcrossPieces) {
  const std::string_view keys[] = {"Hola\nJuan Pérez\n", "¿Cómo andás?\nAna\n", "\nAna\nIMG-0001.JPG", "ahola\nBeto\n"};
  std::string raw;
  std::vector<std::uint32_t> offsets{0};
  for (const std::string_view k : keys) {
    raw += k;
    offsets.push_back(static_cast<std::uint32_t>(raw.size()));
  }
  // Raw keys in pieces of three messages come out complete at once, with no build steps.
  const ChatSearchIndex index = ChatSearchIndex::fromRawKeys(raw, offsets.data(), std::size(keys), 3);
  ASSERT_TRUE(index.complete());
  EXPECT_EQ(findAll(index, "hola"), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(findAll(index, "ana"), (std::vector<std::uint32_t>{1, 2}));
  // As with SearchIndex, a raw key is searched whole, so LF joins text and sender.
  EXPECT_EQ(findAll(index, "hola\njuan"), (std::vector<std::uint32_t>{0}));
  const std::uint32_t backwards[] = {0, 3, 2};
  EXPECT_EQ(ChatSearchIndex::fromRawKeys("abc", backwards, 2).size(), 0u);
}

} // namespace
} // namespace charlario
