// Behaviour of the raw deflate inflater: round trips through zlib, a table of hand-made streams it rejects, and
// the same results when it is taken in steps.
#include "charlario/inflate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zlib_reference.h"

namespace charlario {
namespace {

using testing::zlibDeflateRaw;
using testing::zlibInflateRaw;

constexpr std::size_t NO_LIMIT = std::size_t{1} << 40;

/// Chat-like text with long repeats, bytes of every value, and bytes skewed towards low values (whose
/// codes run to the longest, 15 bits).
std::string sample(std::size_t size, int kind, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string out;
  out.reserve(size);
  const char* words[] = {"hola", "che", "mañana", "¿venís?", "jaja", "\n12/03/24, 21:07 - Ana: ", "📷", "audio"};
  while (out.size() < size) {
    if (kind == 0) {
      out += words[random() % 8];
      out += ' ';
      // A long match now and then, from far back in the window.
      if (random() % 50 == 0 && out.size() > 300) out += out.substr(out.size() - 300 + random() % 40, 258);
    } else if (kind == 1) {
      out += static_cast<char>(random());
    } else {
      out += static_cast<char>(std::countr_zero(random() | 0x10000u));
    }
  }
  out.resize(size);
  return out;
}

void expectRoundTrip(const std::string& data, const std::string& compressed, const std::string& what,
                     bool everyHint = false) {
  SCOPED_TRACE(what);
  // Appended after bytes already there, with the exact, a short and no size hint.
  for (std::size_t hint : {data.size(), data.size() / 3, std::size_t{0}}) {
    if (!everyHint && hint != data.size()) continue;
    std::string out = "prefix";
    ASSERT_EQ(inflateRaw(compressed, out, hint, NO_LIMIT), InflateStatus::Ok) << "hint " << hint;
    ASSERT_EQ(out.size(), data.size() + 6);
    ASSERT_TRUE(out.compare(6, std::string::npos, data) == 0) << "hint " << hint;
  }
  const InflatedBlock block = inflateRawToBlock(compressed, data.size() / 2, NO_LIMIT);
  ASSERT_EQ(block.status, InflateStatus::Ok);
  ASSERT_NE(block.data, nullptr);
  EXPECT_EQ(std::string_view(block.data, block.size), data);
  std::free(block.data);
}

TEST(InflateRaw, ReadsWhatZlibWritesAtEveryLevelStrategyAndWindow) {
  const std::size_t sizes[] = {0, 1, 258, 32767, 32768, 32769, 1 << 20};
  for (int kind = 0; kind < 3; ++kind) {
    for (std::size_t size : sizes) {
      const std::uint32_t seed = static_cast<std::uint32_t>(size * 3 + kind);
      const std::string data = sample(size, kind, seed);
      const std::string where =
          "kind " + std::to_string(kind) + " size " + std::to_string(size) + " seed " + std::to_string(seed);
      // The megabyte only at the levels the archives use; every setting on the smaller sizes.
      const bool large = size > 65536;
      for (int level = 0; level <= 9; ++level) {
        if (large && level != 1 && level != 6 && level != 9) continue;
        expectRoundTrip(data, zlibDeflateRaw(data, level), where + " level " + std::to_string(level), level == 6);
      }
      for (int strategy : {Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
        expectRoundTrip(data, zlibDeflateRaw(data, 6, strategy), where + " strategy " + std::to_string(strategy));
      }
      for (int windowBits = 9; windowBits < 15 && !large; ++windowBits) {
        expectRoundTrip(data, zlibDeflateRaw(data, 9, Z_DEFAULT_STRATEGY, windowBits),
                        where + " window " + std::to_string(windowBits));
      }
    }
  }
}

/// Writes a deflate stream bit by bit, from the low bit of each byte on.
class BitWriter {
 public:
  /// `n` bits of `value`, low bit first (header fields, extra bits).
  BitWriter& bits(unsigned value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) put((value >> i) & 1);
    return *this;
  }
  /// A Huffman code word of `n` bits, first bit first.
  BitWriter& code(unsigned value, unsigned n) {
    for (unsigned i = n; i-- > 0;) put((value >> i) & 1);
    return *this;
  }
  BitWriter& byte(unsigned value) {
    while (count_ % 8 != 0) put(0);
    return bits(value, 8);
  }
  std::string bytes() const { return out_; }

 private:
  void put(unsigned bit) {
    if (count_ % 8 == 0) out_ += '\0';
    out_.back() = static_cast<char>(out_.back() | (bit << (count_ % 8)));
    ++count_;
  }
  std::string out_;
  std::size_t count_ = 0;
};

/// Canonical code words for `lengths`: (code, length) per symbol.
std::vector<std::pair<unsigned, unsigned>> canonicalCodes(const std::vector<unsigned>& lengths) {
  std::vector<std::pair<unsigned, unsigned>> codes(lengths.size());
  unsigned code = 0;
  for (unsigned len = 1; len <= 15; ++len, code <<= 1) {
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == len) codes[s] = {code++, len};
    }
  }
  return codes;
}

// Code length code used by the hand-made dynamic blocks: complete, with every symbol but 8 of the lengths
// 1-15 five bits long, and 0, 8 and the repeats 16, 17, 18 shorter.
const std::vector<unsigned> PRECODE = [] {
  std::vector<unsigned> lengths(19, 5);
  lengths[0] = lengths[16] = lengths[17] = lengths[18] = 3;
  lengths[8] = 4;
  return lengths;
}();
constexpr unsigned PRECODE_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

/// One code-length step: a length 0-15, or a repeat symbol 16/17/18 with its extra bits.
struct LengthStep {
  unsigned symbol;
  unsigned extra = 0;
};

/// The header of a final dynamic block: `litlenCount` and `distCount` code lengths spelled by `steps`
/// with `precode` (all 19 of its lengths sent).
BitWriter dynamicHeader(unsigned litlenCount, unsigned distCount, const std::vector<LengthStep>& steps,
                        const std::vector<unsigned>& precode = PRECODE) {
  BitWriter w;
  w.bits(1, 1).bits(2, 2).bits(litlenCount - 257, 5).bits(distCount - 1, 5).bits(19 - 4, 4);
  for (unsigned symbol : PRECODE_ORDER) w.bits(precode[symbol], 3);
  const auto codes = canonicalCodes(precode);
  for (const LengthStep& step : steps) {
    w.code(codes[step.symbol].first, codes[step.symbol].second);
    if (step.symbol == 16) w.bits(step.extra, 2);
    if (step.symbol == 17) w.bits(step.extra, 3);
    if (step.symbol == 18) w.bits(step.extra, 7);
  }
  return w;
}

/// Steps spelling `lengths` one by one.
std::vector<LengthStep> plainSteps(const std::vector<unsigned>& lengths) {
  std::vector<LengthStep> steps;
  steps.reserve(lengths.size());
  for (unsigned len : lengths) steps.push_back({len});
  return steps;
}

/// Literal/length lengths: `count` symbols, all zero but the given ones.
std::vector<unsigned> lengthsWith(unsigned count, const std::vector<std::pair<unsigned, unsigned>>& set) {
  std::vector<unsigned> lengths(count, 0);
  for (auto [symbol, len] : set) lengths[symbol] = len;
  return lengths;
}

std::vector<unsigned> concat(std::vector<unsigned> a, const std::vector<unsigned>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fixed code words: literals 0-143 are 8 bits from 0x30, 256-279 are 7 bits from 0, 280-287 8 bits from 0xC0;
// distances are 5 bits.
BitWriter fixedBlock() {
  return std::move(BitWriter().bits(1, 1).bits(1, 2));
}

struct StreamCase {
  const char* name;
  std::string stream;
  InflateStatus expected;
  std::optional<std::string> output = std::nullopt; // when Ok and worth spelling out
};

std::vector<StreamCase> handMadeStreams() {
  std::vector<StreamCase> cases;
  const auto add = [&](const char* name, const BitWriter& w, InflateStatus expected,
                       std::optional<std::string> output = std::nullopt) {
    cases.push_back({name, w.bytes(), expected, std::move(output)});
  };
  using S = InflateStatus;

  add("empty input", BitWriter(), S::Truncated);
  add("block type 3", BitWriter().bits(1, 1).bits(3, 2), S::Corrupt);
  add("stored block", BitWriter().bits(1, 1).bits(0, 2).byte(2).byte(0).byte(0xFD).byte(0xFF).byte('h').byte('i'),
      S::Ok, "hi");
  add("stored length and its complement disagree",
      BitWriter().bits(1, 1).bits(0, 2).byte(2).byte(0).byte(0xFD).byte(0xFE).byte('h').byte('i'), S::Corrupt);
  add("stored block cut short", BitWriter().bits(1, 1).bits(0, 2).byte(3).byte(0).byte(0xFC).byte(0xFF).byte('h'),
      S::Truncated);
  add("stored length cut short", BitWriter().bits(1, 1).bits(0, 2).byte(3).byte(0).byte(0xFC), S::Truncated);
  add("trailing bytes after the final block",
      BitWriter().bits(1, 1).bits(0, 2).byte(1).byte(0).byte(0xFE).byte(0xFF).byte('x').byte(0xFF).byte(0xFF), S::Ok,
      "x");
  add("non-final block, then a final one",
      BitWriter()
          .bits(0, 1)
          .bits(1, 2)
          .code(0x30 + 'a', 8)
          .code(0, 7)
          .bits(1, 1)
          .bits(1, 2)
          .code(0x30 + 'b', 8)
          .code(0, 7),
      S::Ok, "ab");
  add("fixed: match of 4 at distance 1", fixedBlock().code(0x30 + 'a', 8).code(2, 7).code(0, 5).code(0, 7), S::Ok,
      "aaaaa");
  add("fixed: literal/length symbol 286", fixedBlock().code(0xC6, 8), S::Corrupt);
  add("fixed: literal/length symbol 287", fixedBlock().code(0x30 + 'a', 8).code(0xC7, 8), S::Corrupt);
  add("fixed: distance symbol 30", fixedBlock().code(0x30 + 'a', 8).code(1, 7).code(30, 5).code(0, 7), S::Corrupt);
  add("fixed: distance symbol 31", fixedBlock().code(0x30 + 'a', 8).code(1, 7).code(31, 5).code(0, 7), S::Corrupt);
  add("fixed: distance beyond the start of the output",
      fixedBlock().code(0x30 + 'a', 8).code(1, 7).code(1, 5).code(0, 7), S::Corrupt);
  add("fixed: match before any output", fixedBlock().code(1, 7).code(0, 5).code(0, 7), S::Corrupt);
  add(
      "fixed: longest distance, 32768, within the output",
      [] {
        BitWriter w = BitWriter().bits(0, 1).bits(0, 2).byte(0).byte(0x80).byte(0xFF).byte(0x7F);
        for (int i = 0; i < 32768; ++i) w.byte('a' + i % 26);
        // Symbol 29 with 13 extra bits of 8191: 24577 + 8191; length 258 (symbol 285).
        return std::move(w.bits(1, 1).bits(1, 2).code(0xC5, 8).code(29, 5).bits(8191, 13).code(0, 7));
      }(),
      S::Ok);
  add("no end of block in the final block", fixedBlock().code(0x30 + 'a', 8), S::Truncated);

  // A complete literal/length code: 'a' 1 bit, end of block and length 3 (symbol 257) 2 bits each.
  const auto threeCodes = lengthsWith(258, {{'a', 1}, {256, 2}, {257, 2}});
  add(
      "dynamic: one distance code of 1 bit (incomplete, allowed)",
      [&] {
        BitWriter w = dynamicHeader(258, 1, plainSteps(concat(threeCodes, {1})));
        return std::move(w.code(0, 1).code(3, 2).code(0, 1).code(2, 2)); // 'a', length 3, distance 1, end
      }(),
      S::Ok, "aaaa");
  add(
      "dynamic: no distance codes, no matches",
      [&] {
        BitWriter w = dynamicHeader(258, 1, plainSteps(concat(threeCodes, {0})));
        return std::move(w.code(0, 1).code(0, 1).code(2, 2));
      }(),
      S::Ok, "aa");
  add(
      "dynamic: a match with no distance codes",
      [&] {
        BitWriter w = dynamicHeader(258, 1, plainSteps(concat(threeCodes, {0})));
        return std::move(w.code(0, 1).code(3, 2).bits(0, 8).code(2, 2));
      }(),
      S::Corrupt);
  add(
      "dynamic: codes of every length up to 15 bits",
      [] {
        // End of block 1 bit, literal k (k + 2) bits for k = 0..13, literal 14 15 bits: complete.
        std::vector<unsigned> lengths(257, 0);
        lengths[256] = 1;
        for (unsigned k = 0; k < 14; ++k) lengths[k] = k + 2;
        lengths[14] = 15;
        BitWriter w = dynamicHeader(257, 1, plainSteps(concat(lengths, {0})));
        const auto codes = canonicalCodes(lengths);
        for (unsigned k = 15; k-- > 0;) w.code(codes[k].first, codes[k].second);
        return std::move(w.code(codes[256].first, 1));
      }(),
      S::Ok, std::string("\x0e\x0d\x0c\x0b\x0a\x09\x08\x07\x06\x05\x04\x03\x02\x01\x00", 15));
  add("dynamic: 287 literal/length codes", dynamicHeader(287, 1, {}), S::Corrupt);
  add("dynamic: 31 distance codes", dynamicHeader(257, 31, {}), S::Corrupt);
  add("dynamic: over-subscribed code length code", dynamicHeader(257, 1, {}, std::vector<unsigned>(19, 1)), S::Corrupt);
  add("dynamic: incomplete code length code", dynamicHeader(257, 1, {}, lengthsWith(19, {{1, 1}})), S::Corrupt);
  add("dynamic: repeat of the previous length with none before", dynamicHeader(258, 1, {{16, 0}}), S::Corrupt);
  add("dynamic: repeat past the last length", dynamicHeader(258, 1, {{18, 127}, {18, 127}}), S::Corrupt);
  add(
      "dynamic: repeat running from literal/length into distance lengths",
      [&] {
        // 256 zeros (138 + 118), end of block 1 bit, then that length three times: symbol 257 and both distances.
        BitWriter w = dynamicHeader(258, 2, {{18, 127}, {18, 107}, {1}, {16, 0}});
        return std::move(w.code(0, 1));
      }(),
      S::Ok);
  add("dynamic: no end of block code",
      dynamicHeader(258, 1, plainSteps(concat(lengthsWith(258, {{'a', 1}, {257, 1}}), {1}))), S::Corrupt);
  add("dynamic: over-subscribed literal/length code",
      dynamicHeader(258, 1, plainSteps(concat(lengthsWith(258, {{'a', 1}, {'b', 1}, {256, 1}}), {1}))), S::Corrupt);
  add("dynamic: incomplete literal/length code of two codes",
      dynamicHeader(258, 1, plainSteps(concat(lengthsWith(258, {{'a', 2}, {256, 2}}), {1}))), S::Corrupt);
  add("dynamic: incomplete distance code of two codes", dynamicHeader(258, 2, plainSteps(concat(threeCodes, {2, 2}))),
      S::Corrupt);
  add("dynamic: over-subscribed distance code", dynamicHeader(258, 3, plainSteps(concat(threeCodes, {1, 1, 1}))),
      S::Corrupt);
  return cases;
}

TEST(InflateRaw, JudgesHandMadeStreamsAsZlibDoes) {
  for (const StreamCase& c : handMadeStreams()) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    const InflateStatus status = inflateRaw(c.stream, out, 0, NO_LIMIT);
    EXPECT_EQ(status, c.expected);
    const std::optional<std::string> reference = zlibInflateRaw(c.stream);
    EXPECT_EQ(reference.has_value(), c.expected == InflateStatus::Ok);
    if (status == InflateStatus::Ok) {
      if (c.output) EXPECT_EQ(out.substr(4), *c.output);
      if (reference) EXPECT_EQ(out.substr(4), *reference);
    } else {
      EXPECT_EQ(out, "kept") << "a refused stream leaves the string as it was";
    }
  }
}

TEST(InflateRaw, EveryCutOfAStreamIsTruncated) {
  const std::string data = sample(3000, 0, 7) + sample(500, 1, 8);
  for (const std::string& stream :
       {zlibDeflateRaw(data, 6), zlibDeflateRaw(data, 0), zlibDeflateRaw(data, 6, Z_FIXED)}) {
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      std::string out;
      ASSERT_EQ(inflateRaw(std::string_view(stream).substr(0, cut), out, 0, NO_LIMIT), InflateStatus::Truncated)
          << "cut at " << cut << " of " << stream.size();
    }
  }
}

TEST(InflateRaw, StopsAtTheMaximumSize) {
  const std::string data = sample(100000, 0, 3);
  const std::string stream = zlibDeflateRaw(data, 6);
  std::string out;
  EXPECT_EQ(inflateRaw(stream, out, data.size(), data.size() - 1), InflateStatus::TooLarge);
  EXPECT_EQ(out, "");
  EXPECT_EQ(inflateRaw(stream, out, 0, data.size()), InflateStatus::Ok);
  EXPECT_EQ(out, data);
  EXPECT_EQ(inflateRawToBlock(stream, data.size(), 1000).status, InflateStatus::TooLarge);
  // A stored block is checked before it is copied.
  EXPECT_EQ(inflateRawToBlock(zlibDeflateRaw(data, 0), 0, 1000).status, InflateStatus::TooLarge);
}

TEST(InflateRaw, TakesAnImpossibleSizeClaimAsAHintOnly) {
  // A directory may claim anything: the first reservation is bounded by what the data can give.
  const std::string stream = zlibDeflateRaw("hola", 6);
  const InflatedBlock block = inflateRawToBlock(stream, std::size_t{1} << 40, NO_LIMIT);
  ASSERT_EQ(block.status, InflateStatus::Ok);
  EXPECT_EQ(std::string_view(block.data, block.size), "hola");
  std::free(block.data);
  std::string out;
  EXPECT_EQ(inflateRaw(stream, out, std::size_t{1} << 40, NO_LIMIT), InflateStatus::Ok);
  EXPECT_EQ(out, "hola");
}

TEST(InflateRaw, EmptyOutputIsABlockOfItsOwn) {
  const InflatedBlock block = inflateRawToBlock(zlibDeflateRaw("", 6), 0, NO_LIMIT);
  ASSERT_EQ(block.status, InflateStatus::Ok);
  EXPECT_NE(block.data, nullptr);
  EXPECT_EQ(block.size, 0u);
  std::free(block.data);
}

/// `stream` inflated by an InflateJob in steps of `budget`, counting the steps that did not finish it.
InflatedBlock inSteps(std::string_view stream, std::size_t budget, std::size_t maxSize, std::size_t& steps) {
  InflateJob job(stream, 0, maxSize);
  steps = 0;
  while (!job.step(budget)) ++steps;
  return job.finish();
}

constexpr std::size_t STEP_BUDGETS[] = {1, 7, 4096, std::numeric_limits<std::size_t>::max()};

TEST(InflateJob, GivesTheOneCallResultWhateverItsBudget) {
  const std::string text = sample(200000, 0, 11);
  const std::string bytes = sample(70000, 1, 12);
  struct Case {
    std::string name;
    std::string stream;
    std::size_t maxSize = NO_LIMIT;
  };
  std::vector<Case> cases = {
      {"stored blocks", zlibDeflateRaw(text, 0)},
      {"fixed blocks", zlibDeflateRaw(text, 6, Z_FIXED)},
      {"dynamic blocks", zlibDeflateRaw(text, 6)},
      {"dynamic blocks of every byte", zlibDeflateRaw(bytes, 9)},
      {"too large, in a Huffman block", zlibDeflateRaw(text, 6), text.size() - 1},
      {"too large, in a stored block", zlibDeflateRaw(text, 0), 100000},
      {"truncated in a block", zlibDeflateRaw(text, 6).substr(0, 5000)},
      {"truncated in stored blocks", zlibDeflateRaw(text, 0).substr(0, 150000)},
  };
  for (StreamCase& c : handMadeStreams()) cases.push_back({c.name, std::move(c.stream)});

  for (const Case& c : cases) {
    const InflatedBlock whole = inflateRawToBlock(c.stream, 0, c.maxSize);
    for (const std::size_t budget : STEP_BUDGETS) {
      SCOPED_TRACE(c.name + ", budget " + std::to_string(budget));
      std::size_t steps = 0;
      const InflatedBlock stepped = inSteps(c.stream, budget, c.maxSize, steps);
      ASSERT_EQ(stepped.status, whole.status);
      if (whole.status == InflateStatus::Ok) {
        ASSERT_NE(stepped.data, nullptr);
        EXPECT_EQ(std::string_view(stepped.data, stepped.size), std::string_view(whole.data, whole.size));
      } else {
        EXPECT_EQ(stepped.data, nullptr);
      }
      std::free(stepped.data);
    }
    std::free(whole.data);
  }
}

TEST(InflateJob, EndsItsStepsInsideOneLongBlock) {
  // One fixed block of a literal and 4000 matches of 258 at distance 1: a megabyte from 1.6 KB, in one block.
  constexpr unsigned MATCHES = 4000;
  BitWriter w = fixedBlock().code(0x30 + 'a', 8);
  for (unsigned i = 0; i < MATCHES; ++i) w.code(0xC5, 8).code(0, 5);
  const std::string stream = w.code(0, 7).bytes();
  constexpr std::size_t SIZE = 1 + 258 * MATCHES;
  for (const std::size_t budget : {std::size_t{1}, std::size_t{4096}, std::size_t{100000}}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    std::size_t steps = 0;
    const InflatedBlock block = inSteps(stream, budget, NO_LIMIT, steps);
    ASSERT_EQ(block.status, InflateStatus::Ok);
    EXPECT_EQ(std::string_view(block.data, block.size), std::string(SIZE, 'a'));
    std::free(block.data);
    // Each step ends once its budget is passed, at most one match later; the header counts as some output.
    EXPECT_GE(steps, SIZE / (budget + 258) - 1);
    EXPECT_LE(steps, SIZE / budget + 1);
  }
}

TEST(InflateJob, DroppedHalfWayFreesWhatItHolds) {
  // Output block and dynamic tables both held; LeakSanitizer (make test-sanitize) tells when one is not freed.
  const std::string stream = zlibDeflateRaw(sample(100000, 0, 13), 6);
  {
    InflateJob job(stream, 100000, NO_LIMIT);
    EXPECT_FALSE(job.step(4096));
  }
  {
    InflateJob job(stream, 100000, NO_LIMIT);
    EXPECT_FALSE(job.step(4096));
    InflateJob moved(std::move(job));
    EXPECT_FALSE(moved.step(4096));
    job = std::move(moved);
  }
  {
    // A failed job frees its output at once; finishing it gives the failure.
    InflateJob job(stream, 100000, 50000);
    while (!job.step(4096)) {
    }
    EXPECT_EQ(job.finish().status, InflateStatus::TooLarge);
  }
}

} // namespace
} // namespace charlario
