// A small backtracking matcher for the parser's fixed, case-insensitive phrase patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace charlario::detail {

/// A compiled pattern of the notation's subset used by the notice and file-name patterns: literal
/// characters, `[...]` sets, groups `(...)` and `(?:...)` with `|`, `?` after an item, `.+`, `\b`, `\.`,
/// `\w` and a final `$`. Matching is case-insensitive: ASCII and Latin-1 letters match either case.
/// `.+` is only supported when a literal tail ends the pattern after it, which keeps searches linear.
class FixedPattern {
 public:
  /// Compiles `source`, which must be a valid pattern of the subset (the patterns are constants).
  explicit FixedPattern(std::string_view source);

  /// True when the pattern matches anywhere in valid UTF-8 `text`.
  bool search(std::string_view text) const noexcept;

  /// What a search remembers between positions of one text; start each text with a fresh one.
  struct Memo {
    std::size_t lineStart = std::string_view::npos;
    std::size_t lineEnd = 0;
    std::size_t lastTail = std::string_view::npos;
  };

  /// True when the pattern matches starting exactly at byte `pos` of `text`.
  bool matchesAt(std::string_view text, std::size_t pos, Memo& memo) const noexcept;

  /// Whether `matchesAt` keeps anything in its memo (only a pattern with `.+` does); the others may
  /// share one.
  bool remembers() const noexcept { return remembers_; }

  /// The letters every match holds, as bits (see `letterBit`): a text that lacks one of them cannot
  /// match, which one pass over the text's bytes tells cheaply.
  std::uint32_t requiredLetters() const noexcept { return requiredLetters_; }

  /// The folded first two characters a match can start with; empty when the start is not made of plain
  /// characters (then any position may start a match).
  std::vector<std::pair<char32_t, char32_t>> leadingPairs() const;

  /// The folded first three characters a match can start with; empty when the start is not made of
  /// plain characters.
  std::vector<std::u32string> leadingTriples() const { return leadingPrefixes(3); }

 private:
  /// The folded first `n` characters of every possible match; empty when the start holds anything but
  /// plain characters and groups of them.
  std::vector<std::u32string> leadingPrefixes(std::size_t n) const;

  struct Node;
  using Seq = std::vector<Node>;
  struct Node {
    enum class Kind { Set, Group, AnyPlus, WordBoundary, End } kind = Kind::Set;
    std::vector<char32_t> set; ///< for Set: the characters, folded; empty with `word` for \w
    bool word = false;
    std::vector<Seq> alternatives; ///< for Group
    bool optional = false;
    Seq tail; ///< for AnyPlus: the literal tail after it
  };
  struct Cont;
  struct State;

  static Seq parseAlternatives(std::string_view src, std::size_t& i, std::vector<Seq>& out);
  static Seq parseSeq(std::string_view src, std::size_t& i);
  static bool matchSeq(const Seq& seq, std::size_t k, std::size_t pos, const Cont* cont, State& st) noexcept;
  static bool matchCont(const Cont* cont, std::size_t pos, State& st) noexcept;

  Seq root_;
  std::string literalPrefix_; ///< ASCII small letters every match starts with, checked before the matcher
  std::vector<std::u32string> leadingTriples_; ///< the folded first three characters of every match
  bool firstBytes_[256] = {};                  ///< folded bytes a match can start with
  bool anyFirst_ = false;                      ///< the pattern can start with something not captured in firstBytes_
  std::uint32_t requiredLetters_ = 0;
  bool remembers_ = false;
};

/// Bit 26 of `requiredLetters`: ñ or Ñ (C3 B1, C3 91), told by their last byte alone. Other characters
/// that end with either byte set it too, which costs only a needless search.
inline constexpr std::uint32_t LETTER_ENYE = std::uint32_t{1} << 26;

/// The bit of `requiredLetters` that byte `b` of a text sets: an ASCII letter in either case (bit 0 for
/// a, …, bit 25 for z) or the last byte of ñ; 0 for anything else.
constexpr std::uint32_t letterBit(unsigned char b) noexcept {
  if (b == 0xB1 || b == 0x91) return LETTER_ENYE;
  const unsigned char lower = b | 0x20;
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ? std::uint32_t{1} << (lower - 'a') : 0;
}

/// The bit of `requiredLetters` for a pattern character (folded to small letters); 0 when it has none.
constexpr std::uint32_t patternLetterBit(char32_t c) noexcept {
  if (c == 0xF1) return LETTER_ENYE;
  return c < 0x80 ? letterBit(static_cast<unsigned char>(c)) & ~LETTER_ENYE : 0;
}

/// Folds a code point for case-insensitive comparison: ASCII and Latin-1 capitals to small letters.
constexpr char32_t foldCase(char32_t c) noexcept {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

} // namespace charlario::detail
