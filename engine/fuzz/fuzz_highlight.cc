// Fuzzes the search text operations. Input: one byte giving the query length, the query, then the text.
// Invariants: normalising twice changes nothing; runs and segments concatenate back to the text; marks
// are never empty; the index finds exactly what a key-by-key substring test finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/search_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t queryLength = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string_view rawQuery(reinterpret_cast<const char*>(data + 1), queryLength);
  const std::string sourceText(reinterpret_cast<const char*>(data + 1 + queryLength), size - 1 - queryLength);
  // The raw text, and its normal form: there every occurrence of the query must be marked.
  const std::string text = charlario::normalizeForSearch(sourceText);
  const std::string query = charlario::normalizeQuery(rawQuery);

  check(charlario::normalizeForSearch(text) == text);
  check(charlario::normalizeForSearch(query) == query);

  for (const std::string_view subject : {std::string_view(sourceText), std::string_view(text)}) {
    std::string joined;
    const std::vector<charlario::Run> runs = charlario::highlightMatches(subject, query);
    check(!runs.empty());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].mark) check(!runs[i].text.empty());
      if (i > 0) check(runs[i].mark || runs[i - 1].mark); // plain runs never follow each other
      joined += runs[i].text;
    }
    check(joined == subject);
    // A query found in the normalised text is marked somewhere in it.
    if (!query.empty() && subject.data() == text.data() && text.find(query) != std::string::npos) {
      bool marked = false;
      for (const charlario::Run& r : runs) marked = marked || r.mark;
      check(marked);
    }

    joined.clear();
    for (const charlario::Segment& s : charlario::splitLinks(subject)) {
      if (s.url) check(!s.value.empty() && ((s.value[0] | 0x20) == 'h' || (s.value[0] | 0x20) == 'w'));
      joined += s.value;
    }
    check(joined == subject);
    for (const charlario::RenderedSegment& s : charlario::renderMessageText(subject, query)) {
      std::string inner;
      for (const charlario::Run& r : s.runs) inner += r.text;
      check(inner == s.value);
    }
    const std::string snippet = charlario::snippetAround(subject, query, data[0] % 40);
    check(snippet.find('\n') == std::string::npos);
  }

  // The index against a plain search, keys cut from the text at every '|'.
  std::string raw;
  std::vector<std::uint32_t> offsets{0};
  for (const char c : sourceText) {
    if (c == '|') {
      offsets.push_back(static_cast<std::uint32_t>(raw.size()));
    } else {
      raw.push_back(c);
    }
  }
  offsets.push_back(static_cast<std::uint32_t>(raw.size()));
  const charlario::SearchIndex index = charlario::SearchIndex::fromRawKeys(raw, offsets.data(), offsets.size() - 1);
  check(index.size() == offsets.size() - 1);
  std::vector<std::uint32_t> found;
  index.find(query, found);
  std::vector<std::uint32_t> want;
  for (std::uint32_t i = 0; i < index.size() && !query.empty(); ++i) {
    if (index.keyOf(i).find(query) != std::string_view::npos) want.push_back(i);
  }
  check(found == want);
  return 0;
}
