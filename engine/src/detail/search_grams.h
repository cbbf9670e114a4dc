// Gram postings of a search index's messages: for every byte and every pair of adjacent bytes of the
// normalised parts, the messages that hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace charlario::detail {

/// Keys of grams: a byte b is b, a pair (b, c) is 256 + b * 256 + c.
inline constexpr std::uint32_t GRAM_KEYS = 256 + 256 * 256;
inline constexpr std::uint32_t NO_ID = 0xFFFF'FFFFu;

constexpr std::uint32_t gramKey(unsigned char b) noexcept {
  return b;
}
constexpr std::uint32_t gramKey(unsigned char b, unsigned char c) noexcept {
  return 256u + b * 256u + c;
}

/// The messages of one gram, in whichever form is smallest: ascending ids as LEB128 deltas, a bitset, or
/// the ascending ids of the messages that do not hold it (deltas likewise).
struct Posting {
  enum Kind : std::uint8_t { EMPTY, LIST, BITS, ABSENT };
  Kind kind = EMPTY;
  std::uint32_t count = 0; ///< messages that hold the gram
  const std::uint8_t* data = nullptr;
  const std::uint8_t* end = nullptr;
};

/// Walks a posting's ids in ascending order.
class PostingWalk {
 public:
  PostingWalk(const Posting& p, std::uint32_t size) noexcept;
  /// The next id, NO_ID after the last.
  std::uint32_t next() noexcept;

 private:
  Posting p_;
  std::uint32_t size_;
  std::uint32_t id_ = NO_ID;     ///< the last id given (NO_ID before the first)
  std::uint32_t absent_ = NO_ID; ///< for ABSENT: the next id that is left out
  const std::uint8_t* at_;
};

/// Appends every id of a posting to `out`, ascending: a bitset a byte at a time and the ids between two absent
/// ones as a run, instead of one walk step per id.
void appendPostingIds(const Posting& p, std::uint32_t size, std::vector<std::uint32_t>& out);

/// Tells whether ids, asked in ascending order, are in a posting.
class PostingProbe {
 public:
  PostingProbe(const Posting& p, std::uint32_t size) noexcept;
  bool holds(std::uint32_t id) noexcept;

 private:
  Posting p_;
  std::uint32_t listed_ = NO_ID; ///< the last listed id read (LIST and ABSENT)
  bool started_ = false;
  const std::uint8_t* at_;
};

/// Scratch of a build: per gram key, what the first pass learns. Kept between builds (about 1.3 MB).
struct GramScratch {
  std::vector<std::uint32_t> last;        ///< the last message seen holding the gram
  std::vector<std::uint32_t> count;       ///< messages holding it
  std::vector<std::uint32_t> listBytes;   ///< its id deltas' bytes
  std::vector<std::uint32_t> absentBytes; ///< its absent ids' deltas' bytes
  std::vector<std::uint32_t> lastAbsent;  ///< the last absent id counted
  std::vector<std::uint8_t> kind;         ///< the form each key takes (Posting::Kind)
  std::vector<std::uint32_t> touched;     ///< keys seen in this build, unordered
  std::uint32_t size = 0;                 ///< messages of the build
  std::size_t bytes = 0;                  ///< what the postings will take
  bool counted = false;
};

/// The postings of the messages 0 .. size - 1 of one index.
class GramPostings {
 public:
  /// First pass: call `count` with every part (message ids ascending, a message's parts together), then
  /// `finishCount`. It gives the bytes `build` will allocate.
  static void startCount(GramScratch& s, std::uint32_t size);
  static void count(GramScratch& s, std::uint32_t message, std::string_view normalized) noexcept;
  static std::size_t finishCount(GramScratch& s);

  /// Second pass over the same parts, in the same order: `fill` each, then `finish`.
  static GramPostings start(GramScratch& s);
  void fill(GramScratch& s, std::uint32_t message, std::string_view normalized) noexcept;
  void finish(GramScratch& s) noexcept;

  /// The posting of a gram key.
  Posting posting(std::uint32_t key) const noexcept;

  std::size_t memoryBytes() const noexcept;

 private:
  std::uint32_t size_ = 0;
  std::vector<std::uint32_t> keys_;   ///< ascending
  std::vector<std::uint32_t> starts_; ///< per key, its bytes' start in data_; then the end
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint8_t> kinds_;
  std::vector<std::uint8_t> data_;
};

} // namespace charlario::detail
