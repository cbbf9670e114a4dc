// Search text machinery: the normal form, keys, link cutting, snippets and highlight runs.
#include "charlario/search_text.h"

#include <gtest/gtest.h>

#include <random>

#include "detail/url_pattern.h"

namespace charlario {
namespace {

// A highlight run held by value, so expected runs can be written as literals and compared with
// `==`.
struct Marked {
  bool mark;
  std::string text;
  bool operator==(const Marked&) const = default;
};

// Copies each run's text into a string so the result can be compared after the call.
std::vector<Marked> runsOf(std::string_view text, std::string_view query) {
  std::vector<Marked> out;
  for (const Run& r : highlightMatches(text, query)) out.push_back({r.mark, std::string(r.text)});
  return out;
}

// gtest prints a mismatch with this: marked runs in brackets and unmarked ones in parentheses. For
// example, {true, "ab"} shows as "[ab]".
void PrintTo(const Marked& m, std::ostream* os) {
  *os << (m.mark ? "[" : "(") << m.text << (m.mark ? "]" : ")");
}

TEST(NormalizeForSearch, FoldsCaseAndDropsCombiningDiacriticals) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ÑANDÚ Ça ß İ", "nandu ca ß i"},
      {"canción", "cancion"},
      {"cancio\u0301n", "cancion"},
      {"AÑO", "ano"},
      {"\u00C5", "a"},                              // U+00C5 decomposes to A U+030A
      {"\u212B", "a"},                              // U+212B ANGSTROM SIGN: lower case U+00E5
      {"\u1E9E", "ß"},                              // U+1E9E CAPITAL SHARP S lowers to U+00DF
      {"가", "\u1100\u1161"},                       // Hangul LV
      {"각", "\u1100\u1161\u11A8"},                 // Hangul LVT
      {"\u05E9\u05BC\u05C1", "\u05E9\u05BC\u05C1"}, // Hebrew marks (ccc 21, 24) already ordered
      {"\u05E9\u05C1\u05BC", "\u05E9\u05BC\u05C1"}, // ... and put in order
      {"\u0958", "\u0915\u093C"},                   // U+0958 decomposes (composition exclusion)
      {"\U0001D15E", "\U0001D157\U0001D165"},       // musical half note decomposes
      {"\u0130\u0130", "ii"},
      {"x\u034Fy", "xy"}, // U+034F is dropped with its block
      {"", ""},
      {"\xFF", "\uFFFD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeForSearch(in), out) << in;
}

TEST(NormalizeForSearch, LowersCapitalSigmaByItsContext) {
  // A capital sigma lowers to ς only after a cased letter and with no cased letter after it. "ΑΣ."
  // gives ς because '.' is not cased, while "ΑΣ'Α" gives σ because Α follows past the apostrophe.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ΟΔΟΣ", "οδος"}, {"ΟΔΟΣ ΑΒ", "οδος αβ"}, {"ΣΑ", "σα"},
      {"Σ", "σ"},       {"ΑΣΑ", "ασα"},         {"Α'Σ", "α'ς"}, // an apostrophe is case-ignorable before
      {"ΑΣ'Α", "ασ'α"},                                         // ... and after
      {"ΑΣ.", "ας."},   {"1Σ", "1σ"},                           // a digit is not cased
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeForSearch(in), out) << in;
}

TEST(NormalizeForSearch, KeepsMarksOfOtherBlocksInCanonicalOrderWhenSurroundingMarksAreDropped) {
  // U+0301 is dropped; U+1DCE (ccc 214) and U+20D0 (ccc 230) stay, in canonical order.
  EXPECT_EQ(normalizeForSearch("a\u20D0\u0301\u1DCE"), "a\u1DCE\u20D0");
  // U+034F has class 0: marks do not move across it even though it goes.
  EXPECT_EQ(normalizeForSearch("a\u20D0\u034F\u1DCE"), "a\u20D0\u1DCE");
}

TEST(NormalizeForSearch, OrdersLongRunsOfMarksStably) {
  // A run longer than the short-run sort handles: U+05B0 (ccc 10) goes before U+0591 and U+0596 (both
  // ccc 220), which keep their order among themselves.
  std::string text = "a", low, high;
  // There are twenty of each mark: `low` collects U+05B0 (i % 3 == 1), and `high` keeps the other
  // two in the order they were written.
  for (int i = 0; i < 60; ++i) {
    const char* mark = i % 3 == 0 ? "\u0591" : i % 3 == 1 ? "\u05B0" : "\u0596";
    text += mark;
    (i % 3 == 1 ? low : high) += mark;
  }
  EXPECT_EQ(normalizeForSearch(text), "a" + low + high);
}

TEST(NormalizeForSearch, IsIdempotent) {
  std::mt19937 rng(12345);
  const char32_t pool[] = {U'A', U'é', 0x301, U'Σ', 0x130, U'ß', 0xAC00, 0x5BC, 0x5C1, U' ', U'\'', 0x1F600, 0x1E9E};
  // Random strings of up to seven code points from a pool that includes lone marks, special-cased
  // capitals and emoji, so a single pass must already reach the fixed point.
  for (int round = 0; round < 2000; ++round) {
    std::u32string s;
    const int len = static_cast<int>(rng() % 8);
    for (int k = 0; k < len; ++k) s.push_back(pool[rng() % std::size(pool)]);
    std::string utf8;
    for (const char32_t c : s) {
      // The code points are encoded as UTF-8 in 1 to 4 bytes by range. For example, U+00E9 becomes
      // 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
      if (c < 0x80)
        utf8.push_back(static_cast<char>(c));
      else if (c < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    const std::string once = normalizeForSearch(utf8);
    ASSERT_EQ(normalizeForSearch(once), once) << "seed 12345, round " << round;
  }
}

TEST(NormalizeWithMap, MapsEveryOutputCharacterToItsSource) {
  const NormalizedWithMap m = normalizeWithMap(U"Ca\u0301İ가");
  EXPECT_EQ(m.norm, U"cai\u1100\u1161"); // U+0130 gives i U+0307, and U+0307 goes
  // Each output character maps to the index of its input: c←0, a←1, i←3, and both jamo ←4. The
  // dropped mark at 2 has no output.
  EXPECT_EQ(m.map, (std::vector<std::uint32_t>{0, 1, 3, 4, 4}));
  const NormalizedWithMap sigma = normalizeWithMap(U"ΟΔΟΣ ΣΑ");
  EXPECT_EQ(sigma.norm, U"οδος σα");
}

TEST(SearchKeyOf, JoinsNormalisedPartsWithLineFeeds) {
  // The parts are text, sender and attachment. An empty attachment still leaves the trailing LF.
  EXPECT_EQ(searchKeyOf("Hola", "Juan Pérez", ""), "hola\njuan perez\n");
  const std::string key = searchKeyOf("", "Ana", "00000012-PHOTO-2020-03-12-10-15-30.jpg");
  EXPECT_NE(key.find("jpg"), std::string::npos);
  // Each part is lowered on its own, so "ΑΣ" ends in ς while "Σα" starts with σ.
  EXPECT_EQ(searchKeyOf("ΑΣ", "Σα", ""), "ας\nσα\n");
}

TEST(SplitLinks, CutsLinksAndLeavesTrailingPunctuationOutside) {
  struct Case {
    std::string_view text;
    std::vector<std::pair<bool, std::string_view>> segments;
  };
  // A link keeps a closing parenthesis that has its opener, "a_(b)", but trailing ")", "." and "!"
  // fall outside. Text with no link is one plain segment, even when it is empty.
  const Case cases[] = {
      {"ver (www.ejemplo/a_(b)), y http://ejemplo.",
       {{false, "ver ("}, {true, "www.ejemplo/a_(b"}, {false, ")), y "}, {true, "http://ejemplo"}, {false, "."}}},
      {"", {{false, ""}}},
      {"www..", {{true, "www"}, {false, ".."}}},
      {"hola", {{false, "hola"}}},
      {"HTTPS://A.b/c?d=1!", {{true, "HTTPS://A.b/c?d=1"}, {false, "!"}}},
      {"a https://x <www.y>", {{false, "a "}, {true, "https://x"}, {false, " <"}, {true, "www.y"}, {false, ">"}}},
      {"http://a\u00A0b", {{true, "http://a"}, {false, "\u00A0b"}}}, // U+00A0 ends a link
      {"www.ñ.com/😀]", {{true, "www.ñ.com/😀"}, {false, "]"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<bool, std::string_view>> got;
    for (const Segment& s : splitLinks(c.text)) got.emplace_back(s.url, s.value);
    EXPECT_EQ(got, c.segments) << c.text;
  }
}

TEST(SplitLinks, AgreesWithAFreshSearchFromEveryCut) {
  // The splitter remembers where each kind of start lies; a fresh search after every link must agree.
  std::mt19937 rng(20261216);
  const std::string_view pieces[] = {"www.", "http://", "https://", "w", ".", ":", "/", " ", "a", ")", "<", "é"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int k = rng() % 16; k > 0; --k) text += pieces[rng() % std::size(pieces)];
    std::vector<std::pair<bool, std::string_view>> want, got;
    std::size_t emitted = 0, from = 0;
    while (from < text.size()) {
      // The reference: find each link from where the last one's untrimmed match ended, trim the
      // trailing punctuation, and emit the plain gap before it.
      const detail::UrlMatch m = detail::findUrl(text, from);
      if (!m) break;
      std::size_t end = m.end;
      while (std::string_view(".,;:!?)]").find(text[end - 1]) != std::string_view::npos) --end;
      if (m.start > emitted) want.emplace_back(false, std::string_view(text).substr(emitted, m.start - emitted));
      want.emplace_back(true, std::string_view(text).substr(m.start, end - m.start));
      emitted = end;
      // The next search resumes at the untrimmed end, while the trimmed characters fall into the
      // next plain segment.
      from = m.end;
    }
    // This adds the plain tail, or a single empty segment for empty text, matching the first cases
    // above.
    if (emitted < text.size() || want.empty()) want.emplace_back(false, std::string_view(text).substr(emitted));
    for (const Segment& s : splitLinks(text)) got.emplace_back(s.url, s.value);
    ASSERT_EQ(got, want) << "seed 20261216, round " << round << ": " << text;
  }
}

TEST(SnippetAround, CutsAroundTheFirstMatch) {
  const std::string x50(50, 'x'), y50(50, 'y'), z80(80, 'z');
  struct Case {
    std::string text;
    std::string_view query;
    std::size_t context;
    std::string snippet;
  };
  const Case cases[] = {
      {x50 + "Canción" + y50, "cancion", 36, "…" + x50.substr(14) + "Canción" + y50.substr(0, 36) + "…"},
      {"línea uno\n\n\nlínea dos", "dos", 36, "línea uno línea dos"},
      {z80, "q", 36, std::string(72, 'z') + "…"},
      {"hola", "q", 36, "hola"},
      {"abc", "", 36, "abc"},
      {"😀😀😀 hola 😀😀😀", "hola", 2, "…😀 hola 😀…"}, // context counts code points
      {"xx İx", "i", 1, "… İx"},                 // the match covers U+0130 whole
      {std::string(72, 'z'), "q", 36, std::string(72, 'z')},
  };
  for (const Case& c : cases) EXPECT_EQ(snippetAround(c.text, c.query, c.context), c.snippet) << c.text;
}

TEST(HighlightMatches, MarksWholeSourceCharacters) {
  struct Case {
    std::string_view text;
    std::string_view query;
    std::vector<Marked> runs;
  };
  const Case cases[] = {
      {"Canción de cuna", "cancion", {{true, "Canción"}, {false, " de cuna"}}},
      {"AÑO nuevo", "ano", {{true, "AÑO"}, {false, " nuevo"}}},
      {"Cancio\u0301n", "cancion", {{true, "Cancio\u0301n"}}},
      {"cafe\u0301 y te", "cafe", {{true, "cafe"}, {false, "\u0301 y te"}}},
      {"aaa", "aa", {{true, "aa"}, {false, "a"}}},
      {"abab", "ab", {{true, "ab"}, {true, "ab"}}},
      {"가가가", "\u1161\u1100", {{true, "가가"}, {true, "가"}}},
      {"İstanbul", "istanbul", {{true, "İstanbul"}}},
      {"xİx", "i", {{false, "x"}, {true, "İ"}, {false, "x"}}},
      {"texto", "", {{false, "texto"}}},
      {"", "a", {{false, ""}}},
      {"nada", "z", {{false, "nada"}}},
      {"😀a😀", "a", {{false, "😀"}, {true, "a"}, {false, "😀"}}},
      {"ΟΔΟΣ", "οδος", {{true, "ΟΔΟΣ"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(runsOf(c.text, c.query), c.runs) << c.text << " / " << c.query;
}

TEST(HighlightMatches, FindsRepetitiveQueriesLikeAPlainSearch) {
  // Texts and queries of two letters, where a search that restarts badly misses or overlaps matches.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text, query;
    // `"ab"[cond]` picks 'b' when the condition holds, so texts are mostly 'a' and queries hold a
    // 'b' one time in four.
    for (int k = rng() % 24; k > 0; --k) text += "ab"[rng() % 5 == 0];
    for (int k = 1 + rng() % 5; k > 0; --k) query += "ab"[rng() % 4 == 0];
    std::vector<Marked> want;
    std::size_t done = 0;
    // The reference is a left-to-right search that restarts after each whole match, so matches
    // never overlap.
    for (std::size_t p = text.find(query); p != std::string::npos; p = text.find(query, p + query.size())) {
      if (p > done) want.push_back({false, text.substr(done, p - done)});
      want.push_back({true, query});
      done = p + query.size();
    }
    if (done < text.size() || want.empty()) want.push_back({false, text.substr(done)});
    ASSERT_EQ(runsOf(text, query), want) << "seed 7, round " << round << ": " << text << " / " << query;
    const std::size_t first = text.find(query);
    // With context 2, the snippet must still contain the first match whenever there is one.
    const std::string snippet = snippetAround(text, query, 2);
    if (first != std::string::npos) {
      EXPECT_NE(snippet.find(query), std::string::npos) << text << " / " << query;
    }
  }
}

TEST(RenderMessageText, HighlightsEachSegmentAndBuildsTargets) {
  struct Want {
    bool link;
    std::string_view value;
    std::string_view target;
    std::size_t runs;
  };
  struct Case {
    std::string_view text;
    std::string_view query;
    std::vector<Want> segments;
  };
  const Case cases[] = {
      {"Http://ejemplo", "", {{true, "Http://ejemplo", "Http://ejemplo", 1}}},
      {"Www.ejemplo", "", {{true, "Www.ejemplo", "https://Www.ejemplo", 1}}},
      {"hola", "ol", {{false, "hola", "", 3}}},
      // A match across a link's edge is not marked: "a www" spans the plain and the link segment.
      {"a www.b", "a www", {{false, "a ", "", 1}, {true, "www.b", "https://www.b", 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<RenderedSegment> got = renderMessageText(c.text, c.query);
    ASSERT_EQ(got.size(), c.segments.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].link, c.segments[i].link) << c.text;
      EXPECT_EQ(got[i].value, c.segments[i].value) << c.text;
      EXPECT_EQ(got[i].target, c.segments[i].target) << c.text;
      EXPECT_EQ(got[i].runs.size(), c.segments[i].runs) << c.text;
    }
  }
}

TEST(UnicodeVersion, NamesTheTablesVersion) {
  EXPECT_EQ(unicodeVersion(), "15.0.0"); // the pinned data in engine/third_party/unicode
}

} // namespace
} // namespace charlario
