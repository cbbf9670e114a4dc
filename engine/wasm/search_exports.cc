// WebAssembly entry points of the search text machinery. Texts come in as one UTF-8 buffer with a table
// of byte offsets; results go out through this file's output areas, read by ui/engine before the next
// call. Positions handed out are UTF-16 units of the texts as JS strings.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/chat_parser.h"
#include "charlario/chat_search_index.h"
#include "charlario/search_text.h"
#include "detail/utf8.h"
#include "search_exports.h"

using namespace charlario;
using detail::Utf16Cursor;

namespace {

std::string outBytes;
std::vector<std::uint32_t> outWords;
std::vector<std::unique_ptr<ChatSearchIndex>> indexes; // handle h is indexes[h - 1]

// The engine is built without exceptions: a step asks the heap for what it will allocate first, and is not
// taken when the memory cannot give it (the heap grows and never shrinks, so the block is there after).
bool fits(std::uint64_t bytes) {
  if (bytes > 0xffff'fff0u) return false;
  static void* volatile probe; // through a volatile, or the compiler may drop a malloc that is only freed
  probe = std::malloc(static_cast<std::size_t>(bytes));
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

ChatSearchIndex* indexOf(std::uint32_t handle) {
  return handle == 0 || handle > indexes.size() ? nullptr : indexes[handle - 1].get();
}

/// Builds one step of `index`; false when the memory cannot hold it.
bool step(ChatSearchIndex& index) {
  if (!fits(index.nextStepBytes())) return false;
  index.buildStep();
  return true;
}

/// Builds what a search needs that is not built yet (a search before the index is ready scans the pieces
/// without postings); false when the memory cannot hold it.
bool searchable(ChatSearchIndex& index) {
  while (!index.searchable()) {
    if (!step(index)) return false;
  }
  return true;
}

std::string_view textAt(const char* buf, const std::uint32_t* offsets, std::uint32_t i) {
  return {buf + offsets[i], offsets[i + 1] - offsets[i]};
}

/// Turns byte offsets into one UTF-8 text into UTF-16 offsets, walking forward only.
void putRuns(const std::vector<Run>& runs, Utf16Cursor& cursor) {
  outWords.push_back(static_cast<std::uint32_t>(runs.size()));
  for (const Run& r : runs) {
    outWords.push_back(cursor.at(r.text.data()));
    outWords.push_back(cursor.at(r.text.data() + r.text.size()));
    outWords.push_back(r.mark ? 1 : 0);
  }
}

void putText(std::string_view s) {
  outBytes.append(s);
  outWords.push_back(static_cast<std::uint32_t>(outBytes.size()));
}

} // namespace

std::uint32_t searchIndexBuildFromChat(const charlario::ParsedChat& chat) {
  indexes.push_back(std::make_unique<ChatSearchIndex>(chat));
  return static_cast<std::uint32_t>(indexes.size());
}

std::size_t searchIndexBytesToBuild(const charlario::ParsedChat& chat) {
  // The index with its list of pieces, and its handle's slot; the pieces come step by step.
  const std::size_t pieces = chat.messages.size() / ChatSearchIndex::PIECE_MESSAGES + 1;
  return sizeof(ChatSearchIndex) + pieces * sizeof(SearchIndex) + (indexes.size() + 1) * sizeof(indexes[0]);
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* search_out_bytes() {
  return outBytes.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t search_out_bytes_length() {
  return static_cast<std::uint32_t>(outBytes.size());
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* search_out_words() {
  return outWords.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t search_out_words_length() {
  return static_cast<std::uint32_t>(outWords.size());
}

EMSCRIPTEN_KEEPALIVE const char* search_unicode_version() {
  return unicodeVersion().data();
}

/// Normalises `count` texts. Out: the normalised texts back to back; words: their count + 1 end offsets,
/// starting with 0.
EMSCRIPTEN_KEEPALIVE void search_normalize_many(const char* buf, const std::uint32_t* offsets, std::uint32_t count) {
  outBytes.clear();
  outWords.assign(1, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    appendNormalizedForSearch(textAt(buf, offsets, i), outBytes);
    outWords.push_back(static_cast<std::uint32_t>(outBytes.size()));
  }
}

/// Builds the search index of `count` raw keys ("text LF sender LF attachment"). Returns its handle, 0 when
/// the offsets are malformed.
EMSCRIPTEN_KEEPALIVE std::uint32_t search_index_build(const char* buf, const std::uint32_t* offsets,
                                                      std::uint32_t count) {
  const std::string_view raw{buf, count ? offsets[count] : 0};
  ChatSearchIndex index = ChatSearchIndex::fromRawKeys(raw, offsets, count);
  if (index.size() != count) return 0;
  indexes.push_back(std::make_unique<ChatSearchIndex>(std::move(index)));
  return static_cast<std::uint32_t>(indexes.size());
}

/// Builds the next step of an index (a piece of 16,384 messages). Returns 1 while steps
/// remain, 0 once it is complete, 2 when the memory cannot hold the step (tried again later).
EMSCRIPTEN_KEEPALIVE std::int32_t search_index_build_step(std::uint32_t handle) {
  ChatSearchIndex* index = indexOf(handle);
  if (index == nullptr || index->complete()) return 0;
  if (!step(*index)) return 2;
  return index->complete() ? 0 : 1;
}

/// Bytes an index holds (not the chat it reads).
EMSCRIPTEN_KEEPALIVE std::uint32_t search_index_memory(std::uint32_t handle) {
  const ChatSearchIndex* index = indexOf(handle);
  return index == nullptr ? 0 : static_cast<std::uint32_t>(index->memoryBytes());
}

/// The number of messages whose key holds normalised `query`; the first `limit` of them go to the words.
EMSCRIPTEN_KEEPALIVE std::uint32_t search_index_hits(std::uint32_t handle, const char* query, std::uint32_t queryLength,
                                                     std::uint32_t limit) {
  outWords.clear();
  ChatSearchIndex* index = indexOf(handle);
  if (index == nullptr || !searchable(*index)) return 0;
  return static_cast<std::uint32_t>(index->hits({query, queryLength}, limit, outWords));
}

EMSCRIPTEN_KEEPALIVE void search_index_free(std::uint32_t handle) {
  if (handle == 0 || handle > indexes.size()) return;
  indexes[handle - 1].reset();
  while (!indexes.empty() && !indexes.back()) indexes.pop_back();
}

/// Ascending positions of the messages whose key holds normalised `query`, into the words; with
/// `restricted` non-zero only among `candidates`. Returns their count.
EMSCRIPTEN_KEEPALIVE std::uint32_t search_index_find(std::uint32_t handle, const char* query, std::uint32_t queryLength,
                                                     const std::uint32_t* candidates, std::uint32_t candidateCount,
                                                     int restricted) {
  outWords.clear();
  ChatSearchIndex* index = indexOf(handle);
  if (index == nullptr || !searchable(*index)) return 0;
  const std::string_view q{query, queryLength};
  if (restricted) {
    index->findAmong(q, candidates, candidateCount, outWords);
  } else {
    index->find(q, outWords);
  }
  return static_cast<std::uint32_t>(outWords.size());
}

/// Highlight runs of `count` texts. Words, per text: the run count, then per run its UTF-16 start, end
/// and 1 for a marked run, 0 for a plain one.
EMSCRIPTEN_KEEPALIVE void search_highlight_many(const char* buf, const std::uint32_t* offsets, std::uint32_t count,
                                                const char* query, std::uint32_t queryLength) {
  outWords.clear();
  const std::string_view q{query, queryLength};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(buf, offsets, i);
    Utf16Cursor cursor(text);
    putRuns(highlightMatches(text, q), cursor);
  }
}

/// Rendered message texts. Words, per text: the segment count, then per segment: 1 for a link, its UTF-16
/// start and end, 1 when its target is "https://" + value (0: the value itself), then its runs as above.
EMSCRIPTEN_KEEPALIVE void search_render_many(const char* buf, const std::uint32_t* offsets, std::uint32_t count,
                                             const char* query, std::uint32_t queryLength) {
  outWords.clear();
  const std::string_view q{query, queryLength};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(buf, offsets, i);
    const std::vector<RenderedSegment> segments = renderMessageText(text, q);
    outWords.push_back(static_cast<std::uint32_t>(segments.size()));
    Utf16Cursor cursor(text);
    for (const RenderedSegment& s : segments) {
      outWords.push_back(s.link ? 1 : 0);
      outWords.push_back(cursor.at(s.value.data()));
      const std::size_t endSlot = outWords.size();
      outWords.push_back(0); // the end, known once the runs inside the segment have moved the cursor
      outWords.push_back(s.link && s.target.size() != s.value.size() ? 1 : 0);
      putRuns(s.runs, cursor);
      outWords[endSlot] = cursor.at(s.value.data() + s.value.size());
    }
  }
}

/// Link segments of `count` texts. Words, per text: the segment count, then per segment 1 for a link
/// and its UTF-16 start and end.
EMSCRIPTEN_KEEPALIVE void search_split_links_many(const char* buf, const std::uint32_t* offsets, std::uint32_t count) {
  outWords.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view text = textAt(buf, offsets, i);
    const std::vector<Segment> segments = splitLinks(text);
    outWords.push_back(static_cast<std::uint32_t>(segments.size()));
    Utf16Cursor cursor(text);
    for (const Segment& s : segments) {
      outWords.push_back(s.url ? 1 : 0);
      outWords.push_back(cursor.at(s.value.data()));
      outWords.push_back(cursor.at(s.value.data() + s.value.size()));
    }
  }
}

/// Snippets of `count` texts around normalised `query`. Out: the snippets back to back; words: count + 1
/// end offsets, starting with 0.
EMSCRIPTEN_KEEPALIVE void search_snippet_many(const char* buf, const std::uint32_t* offsets, std::uint32_t count,
                                              const char* query, std::uint32_t queryLength, std::uint32_t context) {
  outBytes.clear();
  outWords.assign(1, 0);
  const std::string_view q{query, queryLength};
  for (std::uint32_t i = 0; i < count; ++i) putText(snippetAround(textAt(buf, offsets, i), q, context));
}

} // extern "C"
