// The parser's line copier: one pass per line finds its end, normalises it and checks its UTF-8.
#include "detail/line_copy.h"

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string_view>

#include "detail/utf8.h"

namespace charlario::detail {
namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ull;
constexpr std::uint64_t HIGH = 0x8080808080808080ull;

/// The high bit of the first byte of `w` that is zero, and maybe of bytes after it (borrows carry the
/// word trick's false hits only upwards, so the lowest bit set is exact); 0 when no byte is zero.
constexpr std::uint64_t zeroBytes(std::uint64_t w) noexcept {
  return (w - ONES) & ~w & HIGH;
}

/// Marks (in the high bit of its byte) the first byte of a little-endian word that ends a run of plain
/// ASCII: LF, CR or a byte of 0x80 or more.
constexpr std::uint64_t stopBytes(std::uint64_t w) noexcept {
  return (w & HIGH) | zeroBytes(w ^ (ONES * '\n')) | zeroBytes(w ^ (ONES * '\r'));
}

/// The high bit of every byte of `x` that is zero, and of no other (no borrow crosses bytes).
constexpr std::uint64_t exactZeroBytes(std::uint64_t x) noexcept {
  constexpr std::uint64_t LOWS = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & LOWS) + LOWS) | x) & HIGH;
}

/// Whether the bytes of 0x80 or more in word `w` (`high`, their high bits) are all whole two-byte characters
/// other than U+00A0 (valid, and left as they are), none cut by the word's end: the word version of the
/// block test below, for builds without SSE2 (the WebAssembly one), where accented letters otherwise stopped
/// the copy every few words.
constexpr bool onlyTwoByteCharacters(std::uint64_t w, std::uint64_t high) noexcept {
  // Leads C2..DF: 110xxxxx but not C0 or C1. Continuations: 10xxxxxx.
  const std::uint64_t lead =
      exactZeroBytes((w & (ONES * 0xE0)) ^ (ONES * 0xC0)) & ~exactZeroBytes((w & (ONES * 0xFE)) ^ (ONES * 0xC0));
  const std::uint64_t continuation = exactZeroBytes((w & (ONES * 0xC0)) ^ (ONES * 0x80));
  const std::uint64_t noBreakSpace = (exactZeroBytes(w ^ (ONES * 0xC2)) << 8) & exactZeroBytes(w ^ (ONES * 0xA0));
  // Each lead followed by one continuation, each continuation after a lead, no lead in the last byte.
  return (lead | continuation) == high && continuation == (lead << 8) && (lead >> 56) == 0 && noBreakSpace == 0;
}

#ifdef __SSE2__
/// Whether the bytes of 0x80 or more in block `v` (`high`, one bit a byte) are all whole two-byte
/// characters other than U+00A0 (valid, and left as they are), none cut by the block's end.
bool onlyTwoByteCharacters(__m128i v, unsigned high) noexcept {
  auto bytesOf = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
  auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  // Leads C2..DF: 110xxxxx but not C0 or C1. Continuations: 10xxxxxx.
  const unsigned lead = mask(_mm_cmpeq_epi8(_mm_and_si128(v, bytesOf(0xE0)), bytesOf(0xC0))) &
                        ~mask(_mm_cmpeq_epi8(_mm_and_si128(v, bytesOf(0xFE)), bytesOf(0xC0)));
  const unsigned continuation = mask(_mm_cmpeq_epi8(_mm_and_si128(v, bytesOf(0xC0)), bytesOf(0x80)));
  const unsigned noBreakSpace = (mask(_mm_cmpeq_epi8(v, bytesOf(0xC2))) << 1) & mask(_mm_cmpeq_epi8(v, bytesOf(0xA0)));
  // Each lead followed by one continuation, each continuation after a lead (a lead in the last byte
  // shifts out of the sixteen bits and fails the test).
  return (lead | continuation) == high && continuation == (lead << 1) && noBreakSpace == 0;
}
#endif

/// Copies the plain bytes at `p` to `out`: ASCII other than LF and CR, and (where SSE2 is there) whole
/// blocks of that and two-byte characters other than U+00A0, which normalisation leaves alone. Stops
/// before the first other byte or before the last few bytes of the text; returns how many bytes it
/// copied. Whole blocks are stored, so up to 16 bytes past the copy may be overwritten: bytes already read
/// when the copy trails the text it reads in the same block (`out` at least a block before `p`, or at `p`
/// itself, where the stored bytes are the ones already there), room past the copy otherwise.
std::size_t copyPlainRun(const char* p, const char* end, char* out) noexcept {
  const char* const start = p;
  // How far the copy trails the text, taken as plain numbers: the two may lie in different buffers, and a
  // gap that only looks small then just takes the careful loop. Within a run it stays the same.
  const std::uintptr_t gap = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(out);
#ifdef __SSE2__
  // Sixteen bytes a step where SSE2 is there (the WebAssembly build takes the word loop below). Blocks
  // with accented letters go on too: stopping at each of them cost a mispredicted branch.
  if (gap == 0 || gap >= 16) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      const auto breaks =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
      if ((high | breaks) != 0 && (breaks != 0 || !onlyTwoByteCharacters(v, high))) {
        return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(std::countr_zero(high | breaks));
      }
      p += 16;
      out += 16;
    }
  }
#endif
  if (gap == 0 || gap >= 8) {
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      std::memcpy(out, &w, 8);
      if (const std::uint64_t stop = stopBytes(w); stop != 0) {
        // Words of accented letters go on, as the blocks above do. Without a true LF or CR in the word the
        // inexact test finds none (its false hits only follow a true one).
        const std::uint64_t breaks = zeroBytes(w ^ (ONES * '\n')) | zeroBytes(w ^ (ONES * '\r'));
        if (breaks != 0 || !onlyTwoByteCharacters(w, w & HIGH)) {
          return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(std::countr_zero(stop) / 8);
        }
      }
      p += 8;
      out += 8;
    }
    return static_cast<std::size_t>(p - start);
  }
  // A copy a few bytes behind the text it reads (near the start of a text parsed in place): a stored
  // block would overwrite bytes still to be read, so the bytes go one by one.
  while (p != end) {
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0x80 || b == '\n' || b == '\r') break;
    *out++ = *p++;
  }
  return static_cast<std::size_t>(p - start);
}

} // namespace

SequenceStep sequenceStepAt(const unsigned char* p, std::size_t available) noexcept {
  SequenceStep step;
  const unsigned char b0 = p[0];
  // The common two- and three-byte forms (accents, most symbols, U+202F) are checked in place; the rest
  // by the decoder, where a U+FFFD that the text holds is told from one that stands for an error.
  if (b0 >= 0xC2 && b0 <= 0xDF && available >= 2 && (p[1] & 0xC0) == 0x80) {
    step.length = 2;
  } else if (b0 >= 0xE1 && b0 <= 0xEC && available >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
    step.length = 3;
  } else if (b0 == 0xF0 && available >= 4 && p[1] >= 0x90 && p[1] <= 0xBF && (p[2] & 0xC0) == 0x80 &&
             (p[3] & 0xC0) == 0x80) {
    step.length = 4; // U+10000 to U+3FFFF: most emoji
    return step;
  } else {
    const std::string_view rest{reinterpret_cast<const char*>(p), available};
    const Decoded d = decodeUtf8(rest, 0);
    step.length = d.len;
    step.malformed = d.cp == REPLACEMENT_CHARACTER && rest.compare(0, 3, "\xEF\xBF\xBD") != 0;
  }
  // U+00A0 (C2 A0) and U+202F (E2 80 AF) become a space; U+200B, U+200E, U+200F (E2 80 8B, 8E, 8F),
  // U+202A..U+202E (E2 80 AA..AE), U+2066..U+2069 (E2 81 A6..A9) and U+FEFF (EF BB BF) go; U+2028 and
  // U+2029 (E2 80 A8, A9) end a line as far as the header pattern is concerned.
  const unsigned char b1 = step.length > 1 ? p[1] : 0, b2 = step.length > 2 ? p[2] : 0;
  using Action = SequenceStep::Action;
  if (step.length == 2) {
    if (b0 == 0xC2 && b1 == 0xA0) step.action = Action::Space;
  } else if (step.length == 3 && b0 == 0xE2 && b1 == 0x80) {
    if (b2 == 0xAF) step.action = Action::Space;
    if (b2 == 0x8B || b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE)) step.action = Action::Drop;
    step.lineTerminator = b2 == 0xA8 || b2 == 0xA9;
  } else if (step.length == 3 && b0 == 0xE2 && b1 == 0x81) {
    if (b2 >= 0xA6 && b2 <= 0xA9) step.action = Action::Drop;
  } else if (step.length == 3 && b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) {
    step.action = Action::Drop;
  }
  return step;
}

CopiedLine copyNormalizedLine(const char* from, const char* end, char* out, bool validate) noexcept {
  static_assert(std::endian::native == std::endian::little, "the word scan reads the first byte lowest");
  CopiedLine line;
  const char* p = from;
  while (true) {
    // Plain ASCII a block at a time: blocks are stored whole (the room past the copy allows it) and the
    // copy then advances only over the bytes before the first one that needs a look.
    const std::size_t plain = copyPlainRun(p, end, out);
    p += plain;
    out += plain;
    if (p == end) {
      line.contentEnd = end;
      break;
    }
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80 && !(b == 0xC2 && p[1] == '\xA0')) {
      // A two-byte character other than U+00A0 (most accented letters, "¿", "¡") stays as it is.
      out[0] = p[0];
      out[1] = p[1];
      p += 2;
      out += 2;
      continue;
    }
    if (b == '\n') {
      line.contentEnd = p;
      line.next = p + 1;
      break;
    }
    if (b == '\r') {
      if (end - p >= 2 && p[1] == '\n') { // a CR just before the LF belongs to the separator
        line.contentEnd = p;
        line.next = p + 2;
        break;
      }
      line.lineTerminator = true;
      *out++ = '\r';
      ++p;
    } else if (b < 0x80) {
      *out++ = static_cast<char>(b); // the last few bytes of the text go one by one
      ++p;
    } else {
      const SequenceStep step =
          sequenceStepAt(reinterpret_cast<const unsigned char*>(p), static_cast<std::size_t>(end - p));
      if (validate && step.malformed) {
        line.malformed = true;
        line.contentEnd = p;
        line.out = out;
        return line;
      }
      line.lineTerminator = line.lineTerminator || step.lineTerminator;
      if (step.action == SequenceStep::Action::Space) {
        *out++ = ' ';
      } else if (step.action == SequenceStep::Action::Keep) {
        std::memmove(out, p, step.length); // in place, the copy may be a byte or two behind
        out += step.length;
      }
      p += step.length;
    }
  }
  line.out = out;
  return line;
}

} // namespace charlario::detail
