// The search index of a whole chat, shared by the search in one chat and the search across chats: built a
// piece at a time, so that a long chat never waits on it in one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charlario/search_text.h"

namespace charlario {

struct ParsedChat;

/// Answers which messages' search keys (`searchKeyOf`) contain a normalised query, as `SearchIndex` does,
/// over pieces of `PIECE_MESSAGES` messages each. Each piece is built in steps: first what a scan of its
/// texts needs, then its gram postings (counted in one step, filled in the next); every piece gets the first
/// before any gets the postings. Until its postings are built, a piece is scanned.
class ChatSearchIndex {
 public:
  /// Messages per piece.
  static constexpr std::size_t PIECE_MESSAGES = 16384;

  ChatSearchIndex() noexcept;
  /// An index of `chat` with nothing built yet. It reads the chat's messages and senders until it is
  /// complete and its arena as long as it lives: `chat` must outlive it, unchanged and unmoved.
  /// `pieceMessages` (at least 1) is for tests that cross pieces in small chats.
  explicit ChatSearchIndex(const ParsedChat& chat, std::size_t pieceMessages = PIECE_MESSAGES);
  explicit ChatSearchIndex(ParsedChat&&, std::size_t = PIECE_MESSAGES) = delete;
  ChatSearchIndex(ChatSearchIndex&&) noexcept;
  ChatSearchIndex& operator=(ChatSearchIndex&&) noexcept;
  ~ChatSearchIndex();

  /// The complete index of raw keys, as `SearchIndex::fromRawKeys` reads them; empty when they are malformed.
  static ChatSearchIndex fromRawKeys(std::string_view raw, const std::uint32_t* offsets, std::size_t count,
                                     std::size_t pieceMessages = PIECE_MESSAGES);

  /// The messages the index answers for.
  std::size_t size() const noexcept { return size_; }

  /// The bytes the next `buildStep` allocates; 0 once the index is complete.
  std::size_t nextStepBytes() const;
  /// Builds one step (one piece's scan structures, or the count or the fill of one piece's postings); true
  /// while steps remain.
  bool buildStep();
  /// Every piece can be searched (its scan structures are built).
  bool searchable() const noexcept { return pieces_.size() == pieceCount_; }
  bool complete() const noexcept { return searchable() && grammed_ == pieceCount_; }

  // Queries. A piece that is not built yet finds nothing: build the index up to `searchable` first.

  /// The number of messages whose key contains `query`; the first `limit` of them, ascending, are
  /// appended to `out`. An empty query matches nothing.
  std::size_t hits(std::string_view query, std::size_t limit, std::vector<std::uint32_t>& out) const;
  /// Every message whose key contains `query`, ascending.
  void find(std::string_view query, std::vector<std::uint32_t>& out) const;
  /// Like `find`, only among `candidates` (any order; duplicates and ids out of range ignored).
  void findAmong(std::string_view query, const std::uint32_t* candidates, std::size_t count,
                 std::vector<std::uint32_t>& out) const;

  /// The key of message `i` (< size()), for checks and tools.
  std::string keyOf(std::size_t i) const;
  /// Bytes the index holds (not the chat's arena it reads).
  std::size_t memoryBytes() const noexcept;

 private:
  const ParsedChat* chat_ = nullptr;
  std::size_t size_ = 0;
  std::size_t piece_ = PIECE_MESSAGES;
  std::size_t pieceCount_ = 0;
  std::vector<SearchIndex> pieces_; ///< the pieces with scan structures, in order
  std::size_t grammed_ = 0;         ///< of which this many have postings
  std::unique_ptr<detail::GramScratch> scratch_;
  bool counted_ = false;         ///< the scratch holds the count of piece `grammed_`
  std::size_t countedBytes_ = 0; ///< what that count says its postings take
};

} // namespace charlario
