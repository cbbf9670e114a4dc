// The search index of a whole chat, piece by piece: queries run over the pieces in order and shift each
// piece's message numbers by where it starts.
#include "charlario/chat_search_index.h"

#include <algorithm>

#include "charlario/chat_parser.h"
#include "detail/search_grams.h"

namespace charlario {

namespace {

// Ceiling division, so a last partial piece still counts: 2500 messages in pieces of 1000 give
// (2500 + 999) / 1000 = 3, and 0 messages give 0. `piece` must be at least 1, which both callers
// ensure by clamping.
std::size_t piecesFor(std::size_t messages, std::size_t piece) noexcept {
  return (messages + piece - 1) / piece;
}

// The scratch's tables reported before allocation: per gram key, five 32-bit words and one byte.
constexpr std::size_t SCRATCH_BYTES = detail::GRAM_KEYS * (5 * sizeof(std::uint32_t) + 1);

} // namespace

ChatSearchIndex::ChatSearchIndex() noexcept = default;
ChatSearchIndex::ChatSearchIndex(ChatSearchIndex&&) noexcept = default;
ChatSearchIndex& ChatSearchIndex::operator=(ChatSearchIndex&&) noexcept = default;
ChatSearchIndex::~ChatSearchIndex() = default;

// Only the chat pointer and the piece layout are set here; the chat must outlive the index, and
// `buildStep` builds the pieces one call at a time.
ChatSearchIndex::ChatSearchIndex(const ParsedChat& chat, std::size_t pieceMessages)
    : chat_(&chat),
      size_(chat.messages.size()),
      piece_(std::max<std::size_t>(pieceMessages, 1)),
      pieceCount_(piecesFor(size_, piece_)) {
  pieces_.reserve(pieceCount_);
}

ChatSearchIndex ChatSearchIndex::fromRawKeys(std::string_view raw, const std::uint32_t* offsets, std::size_t count,
                                             std::size_t pieceMessages) {
  ChatSearchIndex index;
  // A null `offsets` gives the same empty index as the default constructor.
  if (offsets == nullptr) return index;
  const std::size_t piece = std::max<std::size_t>(pieceMessages, 1);
  index.piece_ = piece;
  index.pieceCount_ = piecesFor(count, piece);
  index.pieces_.reserve(index.pieceCount_);
  detail::GramScratch scratch;
  // With 2500 keys and pieces of 1000, pieces start at 0, 1000 and 2000, and the last one takes
  // 500.
  for (std::size_t first = 0; first < count; first += piece) {
    const std::size_t n = std::min(piece, count - first);
    SearchIndex part = SearchIndex::fromRawKeys(raw, offsets + first, n);
    // A piece that reads back fewer or more keys than asked discards the whole index, not just
    // that piece.
    if (part.size() != n) return ChatSearchIndex{};
    part.buildGrams(scratch);
    index.pieces_.push_back(std::move(part));
  }
  index.size_ = count;
  // Every piece got its grams above, so the index is complete at once.
  index.grammed_ = index.pieceCount_;
  return index;
}

std::size_t ChatSearchIndex::nextStepBytes() const {
  // The branches mirror those of `buildStep` in the same order, so the figure is for the step the
  // next call will take.
  if (complete()) return 0;
  if (!searchable()) {
    const std::size_t first = pieces_.size() * piece_;
    return SearchIndex::bytesToBuild(*chat_, first, piece_);
  }
  if (!scratch_) return sizeof(detail::GramScratch) + SCRATCH_BYTES;
  // Counting fills the scratch, which holds its tables already; the postings then take what it counted.
  return counted_ ? countedBytes_ : 0;
}

bool ChatSearchIndex::buildStep() {
  if (complete()) return false;
  // Step order: build every piece, then allocate the scratch once, then two steps per piece
  // (count, then fill). The scratch is freed after the last fill.
  if (!searchable()) {
    pieces_.push_back(SearchIndex::build(*chat_, pieces_.size() * piece_, piece_));
  } else if (!scratch_) {
    scratch_ = std::make_unique<detail::GramScratch>();
    detail::GramPostings::startCount(*scratch_, 0); // allocates its tables
  } else if (!counted_) {
    // A piece's postings take two steps, its count and its fill: each about half the time of both, so the page
    // that runs them between its frames keeps drawing.
    countedBytes_ = pieces_[grammed_].gramBytesToBuild(*scratch_);
    counted_ = true;
  } else {
    pieces_[grammed_].buildGrams(*scratch_);
    counted_ = false;
    ++grammed_;
    if (complete()) scratch_.reset();
  }
  return !complete();
}

std::size_t ChatSearchIndex::hits(std::string_view query, std::size_t limit, std::vector<std::uint32_t>& out) const {
  std::size_t total = 0;
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    const std::size_t from = out.size();
    // The limit is shared: each piece may list only what earlier pieces left. `total` still adds
    // every piece's return value.
    const std::size_t listed = total < limit ? limit - total : 0;
    total += pieces_[p].hits(query, listed, out);
    // Piece-local numbers become chat numbers: with pieces of 1000, local 5 in piece 2 becomes
    // 2005.
    const auto shift = static_cast<std::uint32_t>(p * piece_);
    for (std::size_t k = from; k < out.size(); ++k) out[k] += shift;
  }
  return total;
}

void ChatSearchIndex::find(std::string_view query, std::vector<std::uint32_t>& out) const {
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    const std::size_t from = out.size();
    pieces_[p].find(query, out);
    const auto shift = static_cast<std::uint32_t>(p * piece_);
    for (std::size_t k = from; k < out.size(); ++k) out[k] += shift;
  }
}

void ChatSearchIndex::findAmong(std::string_view query, const std::uint32_t* candidates, std::size_t count,
                                std::vector<std::uint32_t>& out) const {
  if (query.empty() || candidates == nullptr) return;
  // Sorting and deduplicating let each piece take one contiguous run of candidates.
  std::vector<std::uint32_t> sorted(candidates, candidates + count);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<std::uint32_t> local;
  auto at = sorted.begin();
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    const auto shift = static_cast<std::uint32_t>(p * piece_);
    // Bounds piece p at the chat's size: with size 2500 and pieces of 1000, piece 2 stops at 2500.
    // Candidates at or past the size never reach a piece.
    const auto end = std::lower_bound(at, sorted.end(), static_cast<std::uint32_t>(std::min(size_, (p + 1) * piece_)));
    if (at == end) continue;
    local.assign(at, end);
    // Candidates go to the piece as local numbers, and its results are shifted back.
    for (std::uint32_t& id : local) id -= shift;
    const std::size_t from = out.size();
    pieces_[p].findAmong(query, local.data(), local.size(), out);
    for (std::size_t k = from; k < out.size(); ++k) out[k] += shift;
    at = end;
  }
}

std::string ChatSearchIndex::keyOf(std::size_t i) const {
  const std::size_t p = i / piece_;
  // A message in a piece not yet built has an empty key.
  return p < pieces_.size() ? pieces_[p].keyOf(i % piece_) : std::string{};
}

std::size_t ChatSearchIndex::memoryBytes() const noexcept {
  std::size_t bytes = sizeof(*this) + pieces_.capacity() * sizeof(SearchIndex);
  // Each piece's inline size is already counted in the capacity term above, so it is subtracted
  // here.
  for (const SearchIndex& piece : pieces_) bytes += piece.memoryBytes() - sizeof(SearchIndex);
  return bytes;
}

} // namespace charlario
