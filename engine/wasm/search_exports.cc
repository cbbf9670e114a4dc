// WebAssembly entry points of the search text machinery. Texts come in as one UTF-8 buffer with a table
// of byte offsets; each call's output goes out as one result block (result_block.h) that the page frees.
// Positions handed out are UTF-16 units of the texts as JS strings.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_search_index.h"
#include "charlario/engine_memory.h"
#include "charlario/search_text.h"
#include "detail/utf8.h"
#include "result_block.h"

using namespace charlario;
using detail::Utf16Cursor;

namespace {

std::string_view textAt(const char* buf, const std::uint32_t* offsets, std::uint32_t i) {
  return {buf + offsets[i], offsets[i + 1] - offsets[i]};
}

/// Turns byte offsets into one UTF-8 text into UTF-16 offsets, walking forward only.
void putRuns(const std::vector<Run>& runs, Utf16Cursor& cursor, std::vector<std::uint32_t>& words) {
  words.push_back(static_cast<std::uint32_t>(runs.size()));
  for (const Run& r : runs) {
    words.push_back(cursor.at(r.text.data()));
    words.push_back(cursor.at(r.text.data() + r.text.size()));
    words.push_back(r.mark ? 1 : 0);
  }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* charlario_unicode_version() {
  return unicodeVersion().data();
}

/// Normalises `count` texts. Words: their count + 1 end offsets, starting with 0; bytes: the normalised texts
/// back to back.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_normalize_many(const char* buf, const std::uint32_t* offsets,
                                                                    std::uint32_t count) {
  std::string bytes;
  std::vector<std::uint32_t> ends(1, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    appendNormalizedForSearch(textAt(buf, offsets, i), bytes);
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
  }
  return resultBlock(ends, bytes);
}

/// The complete search index of `count` raw keys ("text LF sender LF attachment"), for the page to free with
/// charlario_search_index_free; null when the offsets are malformed or the memory cannot hold it.
EMSCRIPTEN_KEEPALIVE ChatSearchIndex* charlario_search_index_build(const char* buf, const std::uint32_t* offsets,
                                                                   std::uint32_t count) {
  const std::string_view raw{buf, count ? offsets[count] : 0};
  ChatSearchIndex index = ChatSearchIndex::fromRawKeys(raw, offsets, count);
  if (index.size() != count) return nullptr;
  auto* kept = new (std::nothrow) ChatSearchIndex(std::move(index));
  if (kept != nullptr) ++liveHandles;
  return kept;
}

/// Frees an index made by charlario_search_index_build (a chat's index goes with its parse).
EMSCRIPTEN_KEEPALIVE void charlario_search_index_free(ChatSearchIndex* index) {
  if (index == nullptr) return;
  --liveHandles;
  delete index;
}

/// Builds the next step of an index (a piece of 16,384 messages). Returns 1 while steps remain, 0 once it is
/// complete, 2 when the memory cannot hold the step (tried again later).
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_search_index_build_step(ChatSearchIndex* index) {
  if (index->complete()) return 0;
  if (!buildStepWithinMemory(*index)) return 2;
  return index->complete() ? 0 : 1;
}

/// Bytes an index holds (not the chat it reads).
EMSCRIPTEN_KEEPALIVE std::uint32_t charlario_search_index_memory(const ChatSearchIndex* index) {
  return static_cast<std::uint32_t>(index->memoryBytes());
}

/// The messages whose key holds normalised `query`. Words: their number, then the ascending positions of the first
/// `limit` of them; only the number 0 when the memory cannot hold what a search needs.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_index_hits(ChatSearchIndex* index, const char* query,
                                                                std::uint32_t queryLength, std::uint32_t limit) {
  std::vector<std::uint32_t> words(1, 0);
  if (searchableWithinMemory(*index)) {
    words[0] = static_cast<std::uint32_t>(index->hits({query, queryLength}, limit, words));
  }
  return resultBlock(words);
}

/// Words: the ascending positions of the messages whose key holds normalised `query`; with `restricted` non-zero
/// only among the `candidateCount` positions at `candidates`. None when the memory cannot hold what a search needs.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_index_find(ChatSearchIndex* index, const char* query,
                                                                std::uint32_t queryLength,
                                                                const std::uint32_t* candidates,
                                                                std::uint32_t candidateCount, int restricted) {
  std::vector<std::uint32_t> words;
  if (searchableWithinMemory(*index)) {
    const std::string_view q{query, queryLength};
    if (restricted) {
      index->findAmong(q, candidates, candidateCount, words);
    } else {
      index->find(q, words);
    }
  }
  return resultBlock(words);
}

/// Highlight runs of `count` texts. Words, per text: the run count, then per run its UTF-16 start, end
/// and 1 for a marked run, 0 for a plain one.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_highlight_many(const char* buf, const std::uint32_t* offsets,
                                                                    std::uint32_t count, const char* query,
                                                                    std::uint32_t queryLength) {
  std::vector<std::uint32_t> words;
  const std::string_view q{query, queryLength};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(buf, offsets, i);
    Utf16Cursor cursor(text);
    putRuns(highlightMatches(text, q), cursor, words);
  }
  return resultBlock(words);
}

/// Rendered message texts. Words, per text: the segment count, then per segment: 1 for a link, its UTF-16
/// start and end, 1 when its target is "https://" + value (0: the value itself), then its runs as above.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_render_many(const char* buf, const std::uint32_t* offsets,
                                                                 std::uint32_t count, const char* query,
                                                                 std::uint32_t queryLength) {
  std::vector<std::uint32_t> words;
  const std::string_view q{query, queryLength};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(buf, offsets, i);
    const std::vector<RenderedSegment> segments = renderMessageText(text, q);
    words.push_back(static_cast<std::uint32_t>(segments.size()));
    Utf16Cursor cursor(text);
    for (const RenderedSegment& s : segments) {
      words.push_back(s.link ? 1 : 0);
      words.push_back(cursor.at(s.value.data()));
      const std::size_t endSlot = words.size();
      words.push_back(0); // the end, known once the runs inside the segment have moved the cursor
      words.push_back(s.link && s.target.size() != s.value.size() ? 1 : 0);
      putRuns(s.runs, cursor, words);
      words[endSlot] = cursor.at(s.value.data() + s.value.size());
    }
  }
  return resultBlock(words);
}

/// Link segments of `count` texts. Words, per text: the segment count, then per segment 1 for a link
/// and its UTF-16 start and end.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_split_links_many(const char* buf, const std::uint32_t* offsets,
                                                                      std::uint32_t count) {
  std::vector<std::uint32_t> words;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(buf, offsets, i);
    const std::vector<Segment> segments = splitLinks(text);
    words.push_back(static_cast<std::uint32_t>(segments.size()));
    Utf16Cursor cursor(text);
    for (const Segment& s : segments) {
      words.push_back(s.url ? 1 : 0);
      words.push_back(cursor.at(s.value.data()));
      words.push_back(cursor.at(s.value.data() + s.value.size()));
    }
  }
  return resultBlock(words);
}

/// Snippets of `count` texts around normalised `query`. Words: count + 1 end offsets, starting with 0; bytes: the
/// snippets back to back.
EMSCRIPTEN_KEEPALIVE std::uint32_t* charlario_search_snippet_many(const char* buf, const std::uint32_t* offsets,
                                                                  std::uint32_t count, const char* query,
                                                                  std::uint32_t queryLength, std::uint32_t context) {
  std::string bytes;
  std::vector<std::uint32_t> ends(1, 0);
  const std::string_view q{query, queryLength};
  for (std::uint32_t i = 0; i < count; ++i) {
    bytes.append(snippetAround(textAt(buf, offsets, i), q, context));
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
  }
  return resultBlock(ends, bytes);
}

} // extern "C"
