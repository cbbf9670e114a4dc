// Fuzzes a chat's search index against the plain key-by-key search. Input: one byte giving the length of
// a query, the query, then the lines of a chat: each line gets a message header, except lines that start
// with a space, which continue the message before. Invariants: the index built from the parsed chat finds
// exactly the messages one of whose parts (text, sender, attachment name) holds the query, which for a
// query without LF are the messages whose `searchKeyOf` key holds it; restricted to candidates, the same;
// it gives back every key; it allocates what `bytesToBuild` said. The chat's index built piece by piece
// (pieces of a size the input picks) answers the same before its postings, halfway and once complete, and
// its count and first hits are those of the full answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"
#include "charlario/search_text.h"
#include "search_reference.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string exportOf(std::string_view lines) {
  std::string text;
  std::size_t n = 0;
  while (!lines.empty()) {
    const std::size_t lf = lines.find('\n');
    const std::string_view line = lines.substr(0, lf);
    lines.remove_prefix(lf == std::string_view::npos ? lines.size() : lf + 1);
    if (!line.empty() && line[0] == ' ') {
      text.append(line.substr(1)).append(1, '\n');
      continue;
    }
    text += "1/2/20, 10:" + std::to_string(10 + n++ % 50) + " - ";
    text.append(line).append(1, '\n');
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t queryLength = std::min<std::size_t>(data[0] % 24, size - 1);
  const std::string_view rawQuery(reinterpret_cast<const char*>(data + 1), queryLength);
  const std::string_view lines(reinterpret_cast<const char*>(data + 1 + queryLength), size - 1 - queryLength);

  const charlario::ParsedChat chat = charlario::parseChatText(exportOf(lines));
  const charlario::SearchIndex index = charlario::SearchIndex::build(chat);
  const std::size_t piece = 1 + data[0] / 24;
  charlario::ChatSearchIndex scanned(chat, piece), halfway(chat, piece), complete(chat, piece);
  while (!scanned.searchable()) scanned.buildStep();
  while (!halfway.searchable()) halfway.buildStep();
  for (std::size_t k = 0; k < (data[0] % 7) && halfway.buildStep(); ++k) {
  }
  while (complete.buildStep()) {
  }
  check(complete.complete() && complete.size() == chat.messages.size());
  const charlario::testing::ReferenceSearch reference(chat);
  check(index.size() == chat.messages.size());
  for (std::size_t i = 0; i < index.size(); ++i) check(index.keyOf(i) == reference.keyOf(i));
  const std::size_t held = index.memoryBytes() - sizeof(charlario::SearchIndex);
  const std::size_t planned = charlario::SearchIndex::bytesToBuild(chat);
  check(planned <= held && held <= planned + 64);

  // The query as typed, as it stands, and pieces of the arena: across its seams (a sender's name before
  // its text, one text after another, a text and its attachment name).
  std::vector<std::string> queries = {charlario::normalizeQuery(rawQuery), charlario::normalizeForSearch(rawQuery),
                                      std::string(rawQuery)};
  const std::string_view arena{chat.textArena};
  for (std::size_t k = 0; k + 1 < queryLength && !arena.empty(); k += 2) {
    const std::size_t at = (static_cast<std::size_t>(static_cast<unsigned char>(rawQuery[k])) * 131 + k) % arena.size();
    queries.push_back(
        charlario::normalizeForSearch(arena.substr(at, 1 + static_cast<unsigned char>(rawQuery[k + 1]) % 12)));
  }
  for (const std::string& query : queries) {
    const std::vector<std::uint32_t> want = reference.findInParts(query);
    if (query.find('\n') == std::string::npos) check(want == reference.find(query));
    std::vector<std::uint32_t> found;
    index.find(query, found);
    check(found == want);
    for (const charlario::ChatSearchIndex* stage : {&scanned, &halfway, &complete}) {
      found.clear();
      stage->find(query, found);
      check(found == want);
      std::vector<std::uint32_t> first;
      const std::size_t limit = queryLength % 4;
      check(stage->hits(query, limit, first) == want.size());
      check(first.size() == std::min(limit, want.size()) && std::equal(first.begin(), first.end(), want.begin()));
    }
    // Every other message as candidates, backwards, with one out of range.
    std::vector<std::uint32_t> candidates{static_cast<std::uint32_t>(index.size())};
    for (std::size_t i = index.size(); i-- > 0;) {
      if (i % 2 == queryLength % 2) candidates.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<std::uint32_t> among, wantAmong;
    index.findAmong(query, candidates.data(), candidates.size(), among);
    for (const std::uint32_t i : want) {
      if (i % 2 == queryLength % 2) wantAmong.push_back(i);
    }
    check(among == wantAmong);
  }
  return 0;
}
