// Raw deflate decoder: Huffman codes decoded through lookup tables from a 64-bit bit buffer, matches copied
// eight bytes at a time, output into one block that grows only when the data outruns its expected size; the
// decoder's state lives between calls, so a step can end inside a block and the next one go on from there.
#include "charlario/inflate.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace charlario {
namespace {

// A table entry, 32 bits:
//   bits 0-4    bits of the code word it consumes (for a link to a subtable: the primary table's bits)
//   bits 8-11   extra bits after the code word (length or distance); for a link: the subtable's index bits
//   bits 12-15  kind
//   bits 16-31  literal byte, length or distance base, code length symbol, or the subtable's offset
constexpr std::uint32_t LITERAL = 0x1000;
constexpr std::uint32_t LINK = 0x2000;
constexpr std::uint32_t END_OF_BLOCK = 0x4000;
constexpr std::uint32_t INVALID = 0x8000;

constexpr unsigned MAX_CODE_BITS = 15;
constexpr unsigned LITLEN_BITS = 10; // most literal/length codes of text fit, so few lookups take two steps
constexpr unsigned DIST_BITS = 8;
constexpr unsigned PRECODE_BITS = 7; // the longest code length code: no subtables
constexpr unsigned LITLEN_SYMBOLS = 288;
constexpr unsigned DIST_SYMBOLS = 32;
constexpr unsigned PRECODE_SYMBOLS = 19;
constexpr unsigned MAX_LITLEN_CODES = 286; // symbols 286 and 287 exist only in the fixed code, as invalid ones
constexpr unsigned MAX_DIST_CODES = 30;

// At most one subtable per long code, each of at most 2^(15 - primary bits) entries.
constexpr std::size_t LITLEN_TABLE_SIZE =
    (std::size_t{1} << LITLEN_BITS) + LITLEN_SYMBOLS * (std::size_t{1} << (MAX_CODE_BITS - LITLEN_BITS));
constexpr std::size_t DIST_TABLE_SIZE =
    (std::size_t{1} << DIST_BITS) + DIST_SYMBOLS * (std::size_t{1} << (MAX_CODE_BITS - DIST_BITS));

constexpr std::uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DIST_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DIST_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t PRECODE_ORDER[PRECODE_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

/// The most one input byte can give: two 1-bit codes per 258-byte match.
constexpr std::size_t MAX_OUTPUT_PER_INPUT_BYTE = 4 * 258;
/// Output room the fast loop keeps free: one whole match, rounded up to the 8-byte chunks it is copied in.
constexpr std::size_t FAST_OUTPUT_ROOM = 258 + 16;
/// Input the fast loop keeps: one 8-byte refill.
constexpr std::size_t FAST_INPUT_ROOM = 8;
/// What a block's header counts as against a step's budget, in bytes of output: about the time a dynamic
/// header's tables take, so a stream of empty blocks still ends its steps.
constexpr std::size_t BLOCK_HEADER_COST = 4096;
constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

std::uint32_t litlenEntry(unsigned symbol) {
  if (symbol < 256) return LITERAL | (std::uint32_t{symbol} << 16);
  if (symbol == 256) return END_OF_BLOCK;
  if (symbol < MAX_LITLEN_CODES) {
    return (std::uint32_t{LENGTH_BASE[symbol - 257]} << 16) | (std::uint32_t{LENGTH_EXTRA[symbol - 257]} << 8);
  }
  return INVALID;
}

std::uint32_t distEntry(unsigned symbol) {
  if (symbol < MAX_DIST_CODES)
    return (std::uint32_t{DIST_BASE[symbol]} << 16) | (std::uint32_t{DIST_EXTRA[symbol]} << 8);
  return INVALID;
}

std::uint32_t precodeEntry(unsigned symbol) {
  return std::uint32_t{symbol} << 16;
}

/// Fills `table` (primary part of 2^`primaryBits` entries, then subtables) for the canonical code whose code
/// lengths are `lengths[0..count)`, each entry made by `entryOf(symbol)`. False for an over-subscribed set, and
/// for an incomplete one unless `allowSingle` and it is a single 1-bit code (or no code at all, whose lookups
/// then all read as invalid).
template <typename EntryOf>
bool buildTable(std::uint32_t* table, unsigned primaryBits, const std::uint8_t* lengths, unsigned count,
                bool allowSingle, EntryOf entryOf) noexcept {
  unsigned lengthCount[MAX_CODE_BITS + 1] = {};
  for (unsigned s = 0; s < count; ++s) ++lengthCount[lengths[s]];
  lengthCount[0] = 0;
  int left = 1;
  unsigned maxLength = 0;
  for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
    left = left * 2 - static_cast<int>(lengthCount[len]);
    if (left < 0) return false;
    if (lengthCount[len] != 0) maxLength = len;
  }
  if (left > 0 && maxLength != 0 && !(allowSingle && maxLength == 1)) return false;

  // Symbols ordered by code length, then by value: the order canonical codes are handed out in.
  unsigned offsets[MAX_CODE_BITS + 2] = {};
  for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) offsets[len + 1] = offsets[len] + lengthCount[len];
  std::uint16_t sorted[LITLEN_SYMBOLS];
  for (unsigned s = 0; s < count; ++s) {
    if (lengths[s] != 0) sorted[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }

  const std::size_t primarySize = std::size_t{1} << primaryBits;
  // Left unfilled only in an incomplete code (one code of at most 1 bit), where the first bit decides.
  const std::uint32_t invalid = INVALID | maxLength;
  std::fill(table, table + primarySize, invalid);
  const unsigned subBits = maxLength > primaryBits ? maxLength - primaryBits : 0;
  const std::size_t subSize = std::size_t{1} << subBits;
  std::size_t nextSub = primarySize;
  unsigned code = 0;
  unsigned index = 0;
  for (unsigned len = 1; len <= maxLength; ++len, code <<= 1) {
    for (unsigned k = 0; k < lengthCount[len]; ++k, ++code) {
      const unsigned symbol = sorted[index++];
      // Codes are packed from their first bit on, and the stream is read from the low bit: index reversed.
      unsigned reversed = 0;
      for (unsigned bit = 0, c = code; bit < len; ++bit, c >>= 1) reversed = (reversed << 1) | (c & 1);
      const std::uint32_t entry = entryOf(symbol);
      if (len <= primaryBits) {
        for (std::size_t i = reversed; i < primarySize; i += std::size_t{1} << len) table[i] = entry | len;
        continue;
      }
      std::uint32_t& link = table[reversed & (primarySize - 1)];
      if ((link & LINK) == 0) {
        std::fill(table + nextSub, table + nextSub + subSize, invalid);
        link = LINK | (static_cast<std::uint32_t>(nextSub) << 16) | (subBits << 8) | primaryBits;
        nextSub += subSize;
      }
      std::uint32_t* sub = table + (link >> 16);
      const unsigned subLength = len - primaryBits;
      for (std::size_t i = reversed >> primaryBits; i < subSize; i += std::size_t{1} << subLength)
        sub[i] = entry | subLength;
    }
  }
  return true;
}

struct Tables {
  std::uint32_t litlen[LITLEN_TABLE_SIZE];
  std::uint32_t dist[DIST_TABLE_SIZE];
};

Tables fixedTableStorage;

const Tables& fixedTables() noexcept {
  static const bool BUILT = [] {
    std::uint8_t lengths[LITLEN_SYMBOLS];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    buildTable(fixedTableStorage.litlen, LITLEN_BITS, lengths, LITLEN_SYMBOLS, false, litlenEntry);
    std::fill(lengths, lengths + DIST_SYMBOLS, 5);
    buildTable(fixedTableStorage.dist, DIST_BITS, lengths, DIST_SYMBOLS, false, distEntry);
    return true;
  }();
  (void)BUILT;
  return fixedTableStorage;
}

/// Where the output goes: `data[0..capacity)` is this stream's room. `grow` makes it at least `capacity` bytes
/// (keeping what was written); false when the memory cannot be had.
class OutputSink {
 public:
  unsigned char* data = nullptr;
  std::size_t capacity = 0;
  virtual bool grow(std::size_t newCapacity) noexcept = 0;

 protected:
  ~OutputSink() = default;
};

/// The input as bits, from the low bit of each byte on. Past the end it reads zero bytes ("phantom" ones),
/// counted, so a stream that needed them is known to be truncated; at most eight are ever added.
struct BitReader {
  const unsigned char* in;
  const unsigned char* end;
  std::uint64_t buffer = 0;
  unsigned count = 0;   // bits in `buffer` (the bits above are input bytes not yet counted, or zero)
  unsigned phantom = 0; // zero bytes added past the end

  bool phantomConsumed() const { return count < phantom * 8; }
  /// Real bits left (negative when phantom ones were read).
  int realBits() const { return static_cast<int>(count) - static_cast<int>(phantom * 8); }

  void refillFast() {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    buffer |= word << count;
    in += (63 - count) >> 3;
    count |= 56;
  }

  /// At least 56 bits in the buffer (never more than 63); false once a phantom bit has been read.
  bool refill() {
    if (static_cast<std::size_t>(end - in) >= FAST_INPUT_ROOM) {
      refillFast();
      return true;
    }
    if (phantomConsumed()) return false;
    while (count < 56) {
      if (in != end) {
        buffer |= std::uint64_t{*in++} << count;
      } else {
        ++phantom;
      }
      count += 8;
    }
    return true;
  }

  /// At least `n` bits (n <= 56) in the buffer; false once a phantom bit has been read.
  bool need(unsigned n) { return count >= n || refill(); }

  unsigned peek(unsigned n) const { return static_cast<unsigned>(buffer & ((std::uint64_t{1} << n) - 1)); }
  void drop(unsigned n) {
    buffer >>= n;
    count -= n;
  }
  unsigned take(unsigned n) {
    const unsigned v = peek(n);
    drop(n);
    return v;
  }

  /// A failure met at this point, after looking at `lookahead` more bits: Truncated when it read bits past the
  /// end of the input (a cut stream reads on into zeros, which may well decode to nonsense), else Corrupt.
  InflateStatus failure(unsigned lookahead = 0) const {
    return realBits() < static_cast<int>(lookahead) ? InflateStatus::Truncated : InflateStatus::Corrupt;
  }
};

/// The table entry for the next code: through the subtable (its primary bits consumed) when the code is long.
inline std::uint32_t lookup(const std::uint32_t* table, unsigned primaryBits, BitReader& bits) {
  std::uint32_t e = table[bits.buffer & ((std::uint64_t{1} << primaryBits) - 1)];
  if ((e & LINK) != 0) {
    bits.drop(primaryBits);
    e = table[(e >> 16) + (bits.buffer & ((std::uint64_t{1} << ((e >> 8) & 15)) - 1))];
  }
  return e;
}

/// Base plus extra bits of a length or distance entry, its bits consumed.
inline unsigned takeValue(std::uint32_t e, BitReader& bits) {
  const unsigned n = e & 31;
  const unsigned extra = (e >> 8) & 15;
  const unsigned value = (e >> 16) + static_cast<unsigned>((bits.buffer >> n) & ((std::uint64_t{1} << extra) - 1));
  bits.drop(n + extra);
  return value;
}

class Inflater {
 public:
  Inflater(std::string_view compressed, OutputSink& sink, std::size_t maxSize) noexcept
      : sink_(sink), maxSize_(maxSize) {
    bits_.in = reinterpret_cast<const unsigned char*>(compressed.data());
    bits_.end = bits_.in + compressed.size();
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { std::free(dynamic_); }

  /// Bytes written so far.
  std::size_t size() const { return size_; }
  bool done() const { return done_; }
  /// How the stream ended, once done.
  InflateStatus status() const { return status_; }

  /// Inflates on until about `budget` (at least 1) more bytes of output are written, or the stream ends or
  /// fails. The step ends after the symbol or stored block that passes the budget, or after a block's header
  /// (which counts as BLOCK_HEADER_COST bytes). True once done.
  bool step(std::size_t budget) noexcept {
    std::size_t stop = budget < UNLIMITED - size_ ? size_ + budget : UNLIMITED;
    while (!done_) {
      if (litlen_ == nullptr) {
        if (const InflateStatus status = blockHeader(); status != InflateStatus::Ok) return end(status);
        stop = stop > BLOCK_HEADER_COST ? stop - BLOCK_HEADER_COST : 0;
      } else if (const InflateStatus status = huffmanBlock(stop); status != InflateStatus::Ok) {
        return end(status);
      }
      if (litlen_ == nullptr && finalBlock_) {
        return end(bits_.phantomConsumed() ? InflateStatus::Truncated : InflateStatus::Ok);
      }
      if (size_ >= stop) return false;
    }
    return true;
  }

 private:
  /// Room for `n` more bytes after the `size_` written: the block grows by half again at least, up to the
  /// maximum.
  InflateStatus reserve(std::size_t n) noexcept {
    if (sink_.capacity - size_ >= n) return InflateStatus::Ok;
    if (n > maxSize_ - size_) return InflateStatus::TooLarge;
    const std::size_t atLeast = size_ + n;
    std::size_t grown = sink_.capacity + std::max<std::size_t>(sink_.capacity / 2, 4096);
    if (grown < sink_.capacity || grown > maxSize_) grown = maxSize_;
    if (!sink_.grow(std::max(atLeast, grown))) return InflateStatus::OutOfMemory;
    return InflateStatus::Ok;
  }

  bool end(InflateStatus status) noexcept {
    done_ = true;
    status_ = status;
    return true;
  }

  /// The next block's header: a stored block is copied whole, a Huffman block's tables are made ready in
  /// `litlen_` and `dist_`.
  InflateStatus blockHeader() noexcept {
    if (!bits_.need(3)) return InflateStatus::Truncated;
    finalBlock_ = bits_.take(1) != 0;
    const unsigned type = bits_.take(2);
    if (type == 0) return storedBlock();
    if (type == 1) {
      const Tables& fixed = fixedTables();
      litlen_ = fixed.litlen;
      dist_ = fixed.dist;
      return InflateStatus::Ok;
    }
    if (type == 2) {
      const InflateStatus status = dynamicTables();
      if (status == InflateStatus::Ok) {
        litlen_ = dynamic_->litlen;
        dist_ = dynamic_->dist;
      }
      return status;
    }
    return bits_.failure();
  }

  InflateStatus storedBlock() noexcept {
    BitReader& b = bits_;
    b.drop(b.count & 7);
    if (b.phantomConsumed()) return InflateStatus::Truncated;
    // Give the whole bytes still in the buffer back to the input, which is then read directly.
    b.in -= b.count / 8 - b.phantom;
    b.buffer = 0;
    b.count = 0;
    b.phantom = 0;
    if (b.end - b.in < 4) return InflateStatus::Truncated;
    const unsigned length = b.in[0] | (unsigned{b.in[1]} << 8);
    const unsigned complement = b.in[2] | (unsigned{b.in[3]} << 8);
    b.in += 4;
    if (length != (~complement & 0xFFFFu)) return InflateStatus::Corrupt;
    if (static_cast<std::size_t>(b.end - b.in) < length) return InflateStatus::Truncated;
    if (const InflateStatus status = reserve(length); status != InflateStatus::Ok) return status;
    if (length != 0) std::memcpy(sink_.data + size_, b.in, length);
    size_ += length;
    b.in += length;
    return InflateStatus::Ok;
  }

  InflateStatus dynamicTables() noexcept {
    BitReader& b = bits_;
    if (!b.need(14)) return InflateStatus::Truncated;
    const unsigned litlenCount = b.take(5) + 257;
    const unsigned distCount = b.take(5) + 1;
    const unsigned precodeCount = b.take(4) + 4;
    if (litlenCount > MAX_LITLEN_CODES || distCount > MAX_DIST_CODES) return b.failure();

    std::uint8_t precodeLengths[PRECODE_SYMBOLS] = {};
    for (unsigned i = 0; i < precodeCount; ++i) {
      if (!b.need(3)) return InflateStatus::Truncated;
      precodeLengths[PRECODE_ORDER[i]] = static_cast<std::uint8_t>(b.take(3));
    }
    std::uint32_t precode[std::size_t{1} << PRECODE_BITS];
    if (!buildTable(precode, PRECODE_BITS, precodeLengths, PRECODE_SYMBOLS, false, precodeEntry)) return b.failure();

    // Literal/length and distance code lengths form one sequence: a repeat may run from one into the other.
    std::uint8_t lengths[MAX_LITLEN_CODES + MAX_DIST_CODES];
    const unsigned total = litlenCount + distCount;
    for (unsigned i = 0; i < total;) {
      if (!b.need(PRECODE_BITS + 7)) return InflateStatus::Truncated;
      const std::uint32_t e = precode[b.peek(PRECODE_BITS)];
      if ((e & INVALID) != 0) return b.failure(e & 31);
      b.drop(e & 31);
      const unsigned symbol = e >> 16;
      if (symbol < 16) {
        lengths[i++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      unsigned repeat;
      if (symbol == 16) {
        if (i == 0) return b.failure();
        value = lengths[i - 1];
        repeat = 3 + b.take(2);
      } else if (symbol == 17) {
        repeat = 3 + b.take(3);
      } else {
        repeat = 11 + b.take(7);
      }
      if (repeat > total - i) return b.failure();
      std::fill(lengths + i, lengths + i + repeat, value);
      i += repeat;
    }
    if (lengths[256] == 0) return b.failure(); // no end of block

    if (dynamic_ == nullptr) {
      dynamic_ = static_cast<Tables*>(std::malloc(sizeof(Tables)));
      if (dynamic_ == nullptr) return InflateStatus::OutOfMemory;
    }
    if (!buildTable(dynamic_->litlen, LITLEN_BITS, lengths, litlenCount, true, litlenEntry) ||
        !buildTable(dynamic_->dist, DIST_BITS, lengths + litlenCount, distCount, true, distEntry)) {
      return b.failure();
    }
    return InflateStatus::Ok;
  }

  /// The open block's symbols up to its end of block (which closes it: `litlen_` null), or until the output
  /// passes `stop` bytes. The bit reader and the output position live in locals here: stores through the
  /// output's byte pointer could otherwise alias them and force reloads on every byte.
  InflateStatus huffmanBlock(std::size_t stop) noexcept {
    const std::uint32_t* const litlen = litlen_;
    const std::uint32_t* const dist = dist_;
    BitReader b = bits_;
    unsigned char* base = sink_.data;
    std::size_t capacity = sink_.capacity;
    std::size_t pos = size_;
    InflateStatus status = InflateStatus::Ok;
    for (;;) {
      if (pos >= stop) break;
      if (static_cast<std::size_t>(b.end - b.in) >= FAST_INPUT_ROOM && capacity - pos >= FAST_OUTPUT_ROOM) {
        // Fast loop: one refill gives 56 bits, enough for the longest length and distance with their extras.
        // The step's stop bounds it at no cost per symbol: it only moves the loop's end.
        unsigned char* out = base + pos;
        unsigned char* const fastEnd = base + std::min(capacity - FAST_OUTPUT_ROOM, stop);
        while (out <= fastEnd && static_cast<std::size_t>(b.end - b.in) >= FAST_INPUT_ROOM) {
          b.refillFast();
          std::uint32_t e = lookup(litlen, LITLEN_BITS, b);
          if ((e & LITERAL) != 0) {
            b.drop(e & 31);
            *out++ = static_cast<unsigned char>(e >> 16);
            // A second literal from the same refill (at most 15 bits each) while the code stays short.
            e = litlen[b.peek(LITLEN_BITS)];
            if ((e & LITERAL) == 0) continue;
            b.drop(e & 31);
            *out++ = static_cast<unsigned char>(e >> 16);
            continue;
          }
          if ((e & (END_OF_BLOCK | INVALID)) != 0) {
            pos = static_cast<std::size_t>(out - base);
            if ((e & INVALID) != 0) {
              status = b.failure(e & 31);
            } else {
              b.drop(e & 31);
              goto blockEnd;
            }
            goto done;
          }
          const unsigned length = takeValue(e, b);
          e = lookup(dist, DIST_BITS, b);
          if ((e & INVALID) != 0) {
            pos = static_cast<std::size_t>(out - base);
            status = b.failure(e & 31);
            goto done;
          }
          const unsigned distance = takeValue(e, b);
          if (distance > static_cast<std::size_t>(out - base)) {
            pos = static_cast<std::size_t>(out - base);
            status = InflateStatus::Corrupt;
            goto done;
          }
          const unsigned char* from = out - distance;
          unsigned char* to = out;
          out += length;
          if (distance >= 8) {
            // Chunks may run up to 7 bytes past the match (the room is kept); each reads only bytes already
            // final, as the chunk is no longer than the distance.
            do {
              std::memcpy(to, from, 8);
              to += 8;
              from += 8;
            } while (to < out);
          } else if (distance == 1) {
            std::memset(to, *from, length);
          } else {
            for (unsigned i = 0; i < length; ++i) to[i] = from[i];
          }
        }
        pos = static_cast<std::size_t>(out - base);
        continue;
      }

      // Careful path, one symbol at a time: near the end of the input or of the output's room.
      if (!b.refill()) {
        status = InflateStatus::Truncated;
        break;
      }
      std::uint32_t e = lookup(litlen, LITLEN_BITS, b);
      if ((e & INVALID) != 0) {
        status = b.failure(e & 31);
        break;
      }
      if ((e & END_OF_BLOCK) != 0) {
        b.drop(e & 31);
        goto blockEnd;
      }
      unsigned length = 1;
      unsigned distance = 0;
      if ((e & LITERAL) != 0) {
        b.drop(e & 31);
      } else {
        length = takeValue(e, b);
        e = lookup(dist, DIST_BITS, b);
        if ((e & INVALID) != 0) {
          status = b.failure(e & 31);
          break;
        }
        distance = takeValue(e, b);
        if (distance > pos) {
          status = b.failure();
          break;
        }
      }
      if (capacity - pos < length) {
        size_ = pos;
        status = reserve(length);
        if (status != InflateStatus::Ok) break;
        base = sink_.data;
        capacity = sink_.capacity;
      }
      if (distance == 0) {
        base[pos++] = static_cast<unsigned char>(e >> 16);
      } else {
        for (unsigned i = 0; i < length; ++i, ++pos) base[pos] = base[pos - distance];
      }
    }
  done:
    bits_ = b;
    size_ = pos;
    return status;
  blockEnd:
    bits_ = b;
    size_ = pos;
    litlen_ = nullptr;
    return InflateStatus::Ok;
  }

  BitReader bits_{};
  OutputSink& sink_;
  std::size_t maxSize_;
  std::size_t size_ = 0;
  Tables* dynamic_ = nullptr;
  const std::uint32_t* litlen_ = nullptr; ///< the open Huffman block's tables; null between blocks
  const std::uint32_t* dist_ = nullptr;
  bool finalBlock_ = false;
  bool done_ = false;
  InflateStatus status_ = InflateStatus::Ok;
};

std::size_t firstReservation(std::size_t compressedSize, std::size_t expectedSize, std::size_t maxSize) {
  // The expected size is only a claim: never reserve more than the data could possibly give.
  std::size_t bound = compressedSize * MAX_OUTPUT_PER_INPUT_BYTE;
  if (compressedSize != 0 && bound / compressedSize != MAX_OUTPUT_PER_INPUT_BYTE) bound = maxSize;
  return std::min({expectedSize, maxSize, bound});
}

/// Makes the first room: the claimed size, or when the memory cannot hold that (a directory may claim far
/// more than the data holds), a modest start to grow from.
bool reserveFirst(OutputSink& sink, std::size_t compressedSize, std::size_t expectedSize, std::size_t maxSize) {
  const std::size_t first = firstReservation(compressedSize, expectedSize, maxSize);
  if (sink.grow(first)) return true;
  const std::size_t modest = std::min(first, firstReservation(compressedSize, 4 * compressedSize + 65536, maxSize));
  return modest < first && sink.grow(modest);
}

class StringSink final : public OutputSink {
 public:
  StringSink(std::string& out, std::size_t prefix) : out_(out), prefix_(prefix) {}

  bool grow(std::size_t newCapacity) noexcept override {
    if (newCapacity > out_.max_size() - prefix_) return false;
#if defined(__cpp_exceptions)
    try {
#endif
      out_.resize(prefix_ + newCapacity);
#if defined(__cpp_exceptions)
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
#endif
    data = reinterpret_cast<unsigned char*>(out_.data()) + prefix_;
    capacity = newCapacity;
    return true;
  }

 private:
  std::string& out_;
  std::size_t prefix_;
};

class MallocSink final : public OutputSink {
 public:
  MallocSink() = default;
  MallocSink(MallocSink&& other) noexcept {
    data = std::exchange(other.data, nullptr);
    capacity = std::exchange(other.capacity, 0);
  }
  MallocSink& operator=(MallocSink&&) = delete;
  ~MallocSink() { std::free(data); }

  bool grow(std::size_t newCapacity) noexcept override {
    void* grown = std::realloc(data, std::max<std::size_t>(newCapacity, 1));
    if (grown == nullptr) return false;
    data = static_cast<unsigned char*>(grown);
    capacity = newCapacity;
    return true;
  }

  /// The block cut to `size` bytes, given up by the sink.
  char* release(std::size_t size) {
    if (size < capacity) {
      // Shrinking in place, as the allocator does, needs no copy; a refusal leaves the larger block.
      if (void* shrunk = std::realloc(data, std::max<std::size_t>(size, 1)); shrunk != nullptr) {
        data = static_cast<unsigned char*>(shrunk);
      }
    }
    char* block = reinterpret_cast<char*>(data);
    data = nullptr;
    capacity = 0;
    return block;
  }
};

} // namespace

struct InflateJob::State {
  State(std::string_view compressed, MallocSink&& reserved, std::size_t maxSize) noexcept
      : sink(std::move(reserved)), inflater(compressed, sink, maxSize) {}

  MallocSink sink;
  Inflater inflater; ///< writes into `sink`
};

InflateStatus inflateRaw(std::string_view compressed, std::string& out, std::size_t expectedSize,
                         std::size_t maxSize) noexcept {
  const std::size_t prefix = out.size();
  StringSink sink(out, prefix);
  Inflater inflater(compressed, sink, maxSize);
  InflateStatus status = InflateStatus::OutOfMemory;
  if (reserveFirst(sink, compressed.size(), expectedSize, maxSize)) {
    while (!inflater.step(UNLIMITED)) {
    }
    status = inflater.status();
  }
  // Shrinking never allocates.
  out.resize(prefix + (status == InflateStatus::Ok ? inflater.size() : 0));
  return status;
}

InflatedBlock inflateRawToBlock(std::string_view compressed, std::size_t expectedSize, std::size_t maxSize) noexcept {
  return InflateJob(compressed, expectedSize, maxSize).finish();
}

InflateJob::InflateJob(std::string_view compressed, std::size_t expectedSize, std::size_t maxSize) noexcept {
  // The output's room first, the job's small state after: a caller that has just freed a block of that size
  // for the output (the page does) gets it back before a small allocation can split it.
  MallocSink sink;
  if (reserveFirst(sink, compressed.size(), expectedSize, maxSize)) {
    state_.reset(new (std::nothrow) State(compressed, std::move(sink), maxSize));
  }
  if (state_ == nullptr) status_ = InflateStatus::OutOfMemory;
}

InflateJob::InflateJob(InflateJob&&) noexcept = default;
InflateJob& InflateJob::operator=(InflateJob&&) noexcept = default;
InflateJob::~InflateJob() = default;

bool InflateJob::step(std::size_t budget) noexcept {
  if (state_ == nullptr) return true;
  Inflater& inflater = state_->inflater;
  if (!inflater.done() && !inflater.step(std::max<std::size_t>(budget, 1))) return false;
  status_ = inflater.status();
  // A failed stream's output is of no use: freed now, not when the job goes.
  if (status_ != InflateStatus::Ok) state_.reset();
  return true;
}

InflatedBlock InflateJob::finish() noexcept {
  while (!step(UNLIMITED)) {
  }
  if (state_ == nullptr) return {status_};
  const std::size_t size = state_->inflater.size();
  char* const data = state_->sink.release(size);
  state_.reset();
  return {InflateStatus::Ok, data, size};
}

} // namespace charlario
