// Gram postings: two passes over the normalised parts of an index's messages, the first to size each
// gram's posting exactly (so the second allocates once), the second to write it.
#include <algorithm>
#include <bit>

#include "detail/search_grams.h"

namespace charlario::detail {
namespace {

// Bytes that putVarint takes for `v`, seven bits a byte: 200 needs 2, since 128 <= 200 < 16384;
// values of 2^28 or more take 5.
constexpr std::uint32_t varintBytes(std::uint32_t v) noexcept {
  return v < (1u << 7) ? 1 : v < (1u << 14) ? 2 : v < (1u << 21) ? 3 : v < (1u << 28) ? 4 : 5;
}

// Low seven bits first, each byte but the last with 0x80 set; 300 (0x12C) is written as 0xAC 0x02.
// Returns the byte after the last one written.
inline std::uint8_t* putVarint(std::uint8_t* p, std::uint32_t v) noexcept {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(v);
  return p;
}

// Advances `p` past the varint, reading at most five bytes: the loop stops at a byte below 0x80 or
// once the shift reaches 28.
inline std::uint32_t getVarint(const std::uint8_t*& p) noexcept {
  std::uint32_t v = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = *p++;
    v |= std::uint32_t{b & 0x7Fu} << shift;
    if (b < 0x80 || shift >= 28) return v;
  }
}

/// Calls `gram(key)` for every byte and every pair of adjacent bytes of `text`.
template <typename Gram>
inline void forEachGram(std::string_view text, Gram&& gram) noexcept {
  // Text of n bytes gives n single keys and n - 1 pair keys; a gram that recurs is passed again
  // each time, and callers drop repeats by comparing with the message last seen.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    gram(gramKey(p[i]));
    if (i + 1 < n) gram(gramKey(p[i], p[i + 1]));
  }
}

// Ids are 32-bit and wrap on purpose: NO_ID + 1 is 0, so "the id before the first" needs no case of its own.

/// The bytes of the deltas of the absent ids `from` .. `to` - 1 that follow `lastAbsent`.
inline std::uint32_t absentRunBytes(std::uint32_t from, std::uint32_t to, std::uint32_t lastAbsent) noexcept {
  // The first absent id costs its full delta; every later one in the run is one past the one
  // before, so a single byte each. With from 5, to 9 and lastAbsent 2: 1 byte for delta 3 plus 3
  // more, 4 in all.
  return from < to ? varintBytes(from - lastAbsent) + (to - from - 1) : 0;
}

} // namespace

PostingWalk::PostingWalk(const Posting& p, std::uint32_t size) noexcept : p_(p), size_(size), at_(p.data) {
  // An ABSENT posting starts with the delta of the first absent id from NO_ID, so delta 1 wraps to
  // id 0; with no data, no id is absent.
  if (p_.kind == Posting::ABSENT) absent_ = at_ < p_.end ? NO_ID + getVarint(at_) : NO_ID;
}

// Each call gives the next id in ascending order and NO_ID once none is left.
std::uint32_t PostingWalk::next() noexcept {
  switch (p_.kind) {
    case Posting::EMPTY: return NO_ID;
    case Posting::LIST:
      if (at_ == p_.end) return NO_ID;
      id_ += getVarint(at_);
      return id_;
    case Posting::BITS:
      // The byte's bits are shifted so bit 0 is `at`; when none is set, `at` jumps to the next
      // byte boundary, e.g. 13 becomes 16.
      for (std::uint32_t at = id_ + 1; at < size_;) {
        const unsigned bits = p_.data[at >> 3] >> (at & 7);
        if (bits != 0) return id_ = at + static_cast<std::uint32_t>(std::countr_zero(bits));
        at = (at | 7) + 1;
      }
      id_ = size_; // stays past the end
      return NO_ID;
    case Posting::ABSENT:
      // Every id below size_ is given except the absent ones; meeting one reads the next delta, so
      // absences ascend with the walk.
      for (std::uint32_t at = id_ + 1; at < size_; ++at) {
        if (at != absent_) return id_ = at;
        absent_ = at_ < p_.end ? absent_ + getVarint(at_) : NO_ID;
      }
      id_ = size_;
      return NO_ID;
  }
  return NO_ID;
}

void appendPostingIds(const Posting& p, std::uint32_t size, std::vector<std::uint32_t>& out) {
  // Room for the posting, doubling at least: a chat's pieces append to one list in turn.
  if (out.capacity() - out.size() < p.count)
    out.reserve(std::max<std::size_t>(out.size() + p.count, 2 * out.capacity()));
  const std::uint8_t* at = p.data;
  switch (p.kind) {
    case Posting::EMPTY: return;
    case Posting::LIST:
      // Starting from NO_ID, the first delta is the first id itself: deltas 1, 3 give ids 0 and 3.
      for (std::uint32_t id = NO_ID; at < p.end;) out.push_back(id += getVarint(at));
      return;
    case Posting::BITS:
      for (std::uint32_t byte = 0; byte < (size + 7) / 8; ++byte) {
        // `bits &= bits - 1` clears the lowest set bit, so each set bit is pushed once, lowest
        // first.
        for (unsigned bits = at[byte]; bits != 0; bits &= bits - 1) {
          out.push_back(byte * 8 + static_cast<std::uint32_t>(std::countr_zero(bits)));
        }
      }
      return;
    case Posting::ABSENT: {
      std::uint32_t from = 0; // the first id not yet given
      // Ids between two absences are emitted, then every id after the last absence up to size.
      for (std::uint32_t absent = NO_ID; at < p.end;) {
        absent += getVarint(at);
        for (std::uint32_t id = from; id < absent; ++id) out.push_back(id);
        from = absent + 1;
      }
      for (std::uint32_t id = from; id < size; ++id) out.push_back(id);
      return;
    }
  }
}

PostingProbe::PostingProbe(const Posting& p, std::uint32_t) noexcept : p_(p), at_(p.data) {}

// For LIST and ABSENT the cursor only moves forward, so ids must be asked in ascending order; a
// smaller id after a larger one reads as not listed.
bool PostingProbe::holds(std::uint32_t id) noexcept {
  switch (p_.kind) {
    case Posting::EMPTY: return false;
    case Posting::BITS: return (p_.data[id >> 3] >> (id & 7)) & 1;
    case Posting::LIST:
    case Posting::ABSENT: {
      while ((!started_ || listed_ < id) && at_ < p_.end) {
        listed_ += getVarint(at_);
        started_ = true;
      }
      const bool listed = started_ && listed_ == id;
      // An ABSENT posting lists the ids that lack the gram, so its answer is the inverse.
      return p_.kind == Posting::LIST ? listed : !listed;
    }
  }
  return false;
}

void GramPostings::startCount(GramScratch& s, std::uint32_t size) {
  // The per-key tables are allocated on first use only; later counts rely on finish having reset
  // every key it touched.
  if (s.last.empty()) {
    s.last.assign(GRAM_KEYS, NO_ID);
    s.count.assign(GRAM_KEYS, 0);
    s.listBytes.assign(GRAM_KEYS, 0);
    s.absentBytes.assign(GRAM_KEYS, 0);
    s.lastAbsent.assign(GRAM_KEYS, NO_ID);
    s.kind.assign(GRAM_KEYS, Posting::EMPTY);
  }
  s.size = size;
  s.bytes = 0;
  s.counted = false;
}

// Messages must come in ascending order: both the once-per-gram test and the deltas compare with
// the last message of each key.
void GramPostings::count(GramScratch& s, std::uint32_t message, std::string_view normalized) noexcept {
  forEachGram(normalized, [&](std::uint32_t key) {
    const std::uint32_t last = s.last[key];
    if (last == message) return; // a message counts once per gram
    if (s.count[key] == 0) s.touched.push_back(key);
    s.listBytes[key] += varintBytes(message - last);
    // With no earlier message, last + 1 wraps to 0: message 0 leaves no gap, and a first message 3
    // makes ids 0 to 2 absent.
    if (last + 1 < message) {
      s.absentBytes[key] += absentRunBytes(last + 1, message, s.lastAbsent[key]);
      s.lastAbsent[key] = message - 1;
    }
    ++s.count[key];
    s.last[key] = message;
  });
}

std::size_t GramPostings::finishCount(GramScratch& s) {
  // Sorted keys let posting() find a key by binary search; start and fill lay postings out in this
  // order.
  std::sort(s.touched.begin(), s.touched.end());
  const std::uint32_t bitBytes = (s.size + 7) / 8;
  std::size_t bytes = 0;
  for (const std::uint32_t key : s.touched) {
    // Adds the absent run from the key's last message up to size, which count could not know yet.
    const std::uint32_t absent = s.absentBytes[key] + absentRunBytes(s.last[key] + 1, s.size, s.lastAbsent[key]);
    const std::uint32_t list = s.listBytes[key];
    // The smallest form; a gram in every message needs no bytes at all.
    Posting::Kind kind = Posting::LIST;
    std::uint32_t best = list;
    if (bitBytes < best) kind = Posting::BITS, best = bitBytes;
    if (absent < best) kind = Posting::ABSENT, best = absent;
    s.kind[key] = kind;
    s.listBytes[key] = best; // from here: the posting's size
    bytes += best;
  }
  const std::size_t keys = s.touched.size();
  // Besides the posting bytes, three 32-bit fields and a kind byte per key, and one closing start.
  s.bytes = bytes + keys * (3 * sizeof(std::uint32_t) + 1) + sizeof(std::uint32_t);
  s.counted = true;
  return s.bytes;
}

// Needs finishCount first: listBytes holds each posting's size, turned here into its write
// position. The zeroed data is what BITS postings set bits in.
GramPostings GramPostings::start(GramScratch& s) {
  GramPostings g;
  g.size_ = s.size;
  const std::size_t keys = s.touched.size();
  g.keys_.reserve(keys);
  g.starts_.reserve(keys + 1);
  g.counts_.reserve(keys);
  g.kinds_.reserve(keys);
  std::uint32_t at = 0;
  for (const std::uint32_t key : s.touched) {
    g.keys_.push_back(key);
    g.starts_.push_back(at);
    g.counts_.push_back(s.count[key]);
    g.kinds_.push_back(s.kind[key]);
    const std::uint32_t bytes = s.listBytes[key];
    s.listBytes[key] = at; // from here: where its next byte goes
    at += bytes;
    s.last[key] = NO_ID;
    s.lastAbsent[key] = NO_ID;
  }
  g.starts_.push_back(at);
  g.data_.assign(at, 0);
  return g;
}

// Must see the same messages and texts, in the same order, as count, so that each posting fills
// exactly the bytes counted for it.
void GramPostings::fill(GramScratch& s, std::uint32_t message, std::string_view normalized) noexcept {
  std::uint8_t* const data = data_.data();
  forEachGram(normalized, [&](std::uint32_t key) {
    const std::uint32_t last = s.last[key];
    if (last == message) return;
    switch (s.kind[key]) {
      case Posting::LIST:
        s.listBytes[key] = static_cast<std::uint32_t>(putVarint(data + s.listBytes[key], message - last) - data);
        break;
      case Posting::BITS:
        data[s.listBytes[key] + (message >> 3)] |= static_cast<std::uint8_t>(1u << (message & 7));
        break;
      case Posting::ABSENT: {
        std::uint8_t* p = data + s.listBytes[key];
        for (std::uint32_t a = last + 1; a < message; ++a) {
          p = putVarint(p, a - s.lastAbsent[key]);
          s.lastAbsent[key] = a;
        }
        s.listBytes[key] = static_cast<std::uint32_t>(p - data);
        break;
      }
      default: break;
    }
    s.last[key] = message;
  });
}

// Writes each ABSENT posting's trailing run of absent ids, then resets every touched key so the
// scratch can serve the next startCount without reallocating.
void GramPostings::finish(GramScratch& s) noexcept {
  std::uint8_t* const data = data_.data();
  for (const std::uint32_t key : s.touched) {
    if (s.kind[key] == Posting::ABSENT) {
      std::uint8_t* p = data + s.listBytes[key];
      for (std::uint32_t a = s.last[key] + 1; a < size_; ++a) {
        p = putVarint(p, a - s.lastAbsent[key]);
        s.lastAbsent[key] = a;
      }
    }
    // Back to the state a count starts from.
    s.last[key] = NO_ID;
    s.count[key] = 0;
    s.listBytes[key] = 0;
    s.absentBytes[key] = 0;
    s.lastAbsent[key] = NO_ID;
    s.kind[key] = Posting::EMPTY;
  }
  s.touched.clear();
  s.counted = false;
}

// A key that was never seen gives a default Posting; a posting ends where the next one starts.
Posting GramPostings::posting(std::uint32_t key) const noexcept {
  const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (it == keys_.end() || *it != key) return {};
  const std::size_t k = static_cast<std::size_t>(it - keys_.begin());
  return {static_cast<Posting::Kind>(kinds_[k]), counts_[k], data_.data() + starts_[k], data_.data() + starts_[k + 1]};
}

std::size_t GramPostings::memoryBytes() const noexcept {
  // Counts capacities, so reserved but unused room is included.
  auto of = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return of(keys_) + of(starts_) + of(counts_) + of(kinds_) + of(data_);
}

} // namespace charlario::detail
