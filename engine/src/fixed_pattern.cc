// Compiles and runs the parser's fixed phrase patterns.
#include "detail/fixed_pattern.h"

#include "detail/char_classes.h"
#include "detail/utf8.h"

namespace charlario::detail {

// A continuation: what is left to match once a nested sequence ends, namely item `k` onward of
// `seq` and then `next`; chains of these live on the stack of the matching calls.
struct FixedPattern::Cont {
  const Seq* seq;
  std::size_t k;
  const Cont* next;
};

// Per-search memo for `.+`: the line last scanned and the last place its tail starts there.
struct FixedPattern::State {
  // The whole text being searched, so that lookbehind for `\b` and the line scan of `.+` can read
  // before `pos`.
  std::string_view text;
  Memo& memo;
};

namespace {

// Decodes one pattern character and moves `i` past all its bytes.
char32_t readSourceChar(std::string_view src, std::size_t& i) {
  const Decoded d = decodeUtf8(src, i);
  i += d.len;
  return d.cp;
}

} // namespace

// Parses alternatives split at "|" into `out`, leaving `i` on the ")" or at the end that stopped
// them; the returned Seq is always empty and callers ignore it.
FixedPattern::Seq FixedPattern::parseAlternatives(std::string_view src, std::size_t& i, std::vector<Seq>& out) {
  out.push_back(parseSeq(src, i));
  while (i < src.size() && src[i] == '|') {
    ++i;
    out.push_back(parseSeq(src, i));
  }
  return {};
}

FixedPattern::Seq FixedPattern::parseSeq(std::string_view src, std::size_t& i) {
  Seq seq;
  while (i < src.size() && src[i] != '|' && src[i] != ')') {
    Node node;
    const char c = src[i];
    if (c == '(') {
      // "(" and "(?:" both open the same kind of group; nothing is captured.
      i += src.substr(i, 3) == "(?:" ? 3 : 1;
      node.kind = Node::Kind::Group;
      parseAlternatives(src, i, node.alternatives);
      // Skips the ")" that the inner `parseAlternatives` stopped at.
      ++i; // ')'
    } else if (c == '[') {
      ++i;
      while (src[i] != ']') node.set.push_back(foldCase(readSourceChar(src, i)));
      ++i;
    } else if (c == '.' && src.substr(i, 2) == ".+") {
      i += 2;
      node.kind = Node::Kind::AnyPlus;
      // The tail takes everything up to the next "|" or ")", so the sequence ends here.
      node.tail = parseSeq(src, i); // the rest of this sequence is its literal tail
      seq.push_back(std::move(node));
      break;
    } else if (c == '\\') {
      const char e = src[i + 1];
      i += 2;
      if (e == 'b')
        node.kind = Node::Kind::WordBoundary;
      else if (e == 'w')
        node.word = true;
      else
        node.set.push_back(static_cast<char32_t>(e));
    } else if (c == '$') {
      ++i;
      node.kind = Node::Kind::End;
    } else {
      node.set.push_back(foldCase(readSourceChar(src, i)));
    }
    // A "?" makes whatever node was just built optional, a whole group included.
    if (i < src.size() && src[i] == '?') {
      node.optional = true;
      ++i;
    }
    seq.push_back(std::move(node));
  }
  return seq;
}

// The pattern becomes one group of the top-level alternatives; the rest precomputes filters that
// let searches reject positions before running the backtracking matcher.
FixedPattern::FixedPattern(std::string_view source) {
  std::size_t i = 0;
  Node top;
  top.kind = Node::Kind::Group;
  parseAlternatives(source, i, top.alternatives);
  root_.push_back(std::move(top));

  // Collect the bytes a match can start with, so searches skip most positions with one table look-up.
  auto addFirst = [&](auto&& self, const Seq& seq) -> void {
    // An empty alternative can match at any position, so no first-byte filter applies.
    if (seq.empty()) {
      anyFirst_ = true;
      return;
    }
    const Node& n = seq.front();
    // These items can match without consuming a character or with any character, so the first byte
    // tells nothing.
    if (n.optional || n.kind == Node::Kind::WordBoundary || n.kind == Node::Kind::AnyPlus || n.word ||
        n.kind == Node::Kind::End) {
      anyFirst_ = true;
      return;
    }
    if (n.kind == Node::Kind::Group) {
      for (const Seq& alt : n.alternatives) self(self, alt);
      return;
    }
    for (const char32_t cp : n.set) {
      std::string bytes;
      appendUtf8(bytes, cp);
      firstBytes_[static_cast<unsigned char>(bytes[0])] = true;
      // Capitals fold to these small letters; their first byte differs only for ASCII.
      if (cp >= U'a' && cp <= U'z') firstBytes_[cp - 32] = true;
    }
  };
  addFirst(addFirst, root_);

  // The plain ASCII characters every match starts with (through a group with one alternative only).
  const Seq* seq = &root_;
  // Descends through lone, non-optional groups, so "(?:abc)" yields the prefix "abc".
  while (seq->size() == 1 && seq->front().kind == Node::Kind::Group && seq->front().alternatives.size() == 1 &&
         !seq->front().optional) {
    seq = &seq->front().alternatives.front();
  }
  for (const Node& n : *seq) {
    // Only single ASCII characters are taken, because `matchesAt` compares the prefix byte by byte
    // after lowering ASCII; the set members were folded when parsed, so the prefix is lower case.
    if (n.kind != Node::Kind::Set || n.optional || n.word || n.set.size() != 1 || n.set[0] >= 0x80) break;
    literalPrefix_.push_back(static_cast<char>(n.set[0]));
  }
  // Only patterns whose literal prefix is shorter than three characters get the triples; an empty
  // result (a start that cannot be expanded) means no triple check.
  if (literalPrefix_.size() < 3) leadingTriples_ = leadingPrefixes(3);

  // Letters of single-character items that must match; a group needs what all its alternatives need.
  auto required = [&](auto&& self, const Seq& seq) -> std::uint32_t {
    // For "(?:hola|ola)x" the group gives the letters common to both, o, l and a, plus x.
    std::uint32_t letters = 0;
    for (const Node& n : seq) {
      if (n.optional) continue;
      if (n.kind == Node::Kind::Set && !n.word && n.set.size() == 1) {
        letters |= patternLetterBit(n.set[0]);
      } else if (n.kind == Node::Kind::Group && !n.alternatives.empty()) {
        // Starts as all ones so the loop keeps the intersection; one alternative with no required
        // letters empties it.
        std::uint32_t common = ~std::uint32_t{0};
        for (const Seq& alt : n.alternatives) common &= self(self, alt);
        letters |= common;
      } else if (n.kind == Node::Kind::AnyPlus) {
        letters |= self(self, n.tail);
      }
    }
    return letters;
  };
  requiredLetters_ = required(required, root_);

  // Whether a `.+` appears at the top or inside any group's alternatives.
  auto holdsAnyPlus = [&](auto&& self, const Seq& seq) -> bool {
    for (const Node& n : seq) {
      if (n.kind == Node::Kind::AnyPlus) return true;
      for (const Seq& alt : n.alternatives) {
        if (self(self, alt)) return true;
      }
    }
    return false;
  };
  remembers_ = holdsAnyPlus(holdsAnyPlus, root_);
}

// A depth-first walk over single-character sets and groups, using continuations to carry on past a
// group's end. Any optional item, `\w`, `\b`, `$` or `.+` within the first `n` characters, or a
// match shorter than `n`, clears the whole result. For "(?:de|del) x" and n = 3 it gives "de " and
// "del".
std::vector<std::u32string> FixedPattern::leadingPrefixes(std::size_t n) const {
  // Expands the pattern's start into every sequence of its first `n` characters.
  std::vector<std::u32string> prefixes;
  bool plain = true;
  auto expand = [&](auto&& self, const Seq& seq, std::size_t k, const Cont* cont, std::u32string prefix) -> void {
    if (!plain) return;
    if (prefix.size() == n) {
      prefixes.push_back(prefix);
      return;
    }
    if (k == seq.size()) {
      if (cont == nullptr) {
        plain = false; // a match shorter than n characters
        return;
      }
      self(self, *cont->seq, cont->k, cont->next, prefix);
      return;
    }
    const Node& node = seq[k];
    if (node.optional || node.word || (node.kind != Node::Kind::Set && node.kind != Node::Kind::Group)) {
      plain = false;
      return;
    }
    if (node.kind == Node::Kind::Group) {
      const Cont rest{&seq, k + 1, cont};
      for (const Seq& alt : node.alternatives) self(self, alt, 0, &rest, prefix);
      return;
    }
    // Each member of a set branches: a two-member set before a three-member one gives six
    // prefixes.
    for (const char32_t c : node.set) self(self, seq, k + 1, cont, prefix + c);
  };
  expand(expand, root_, 0, nullptr, U"");
  if (!plain) prefixes.clear();
  return prefixes;
}

std::vector<std::pair<char32_t, char32_t>> FixedPattern::leadingPairs() const {
  std::vector<std::pair<char32_t, char32_t>> pairs;
  for (const std::u32string& p : leadingPrefixes(2)) pairs.emplace_back(p[0], p[1]);
  return pairs;
}

// A null continuation means the whole pattern has matched.
bool FixedPattern::matchCont(const Cont* cont, std::size_t pos, State& st) noexcept {
  if (cont == nullptr) return true;
  return matchSeq(*cont->seq, cont->k, pos, cont->next, st);
}

// Backtracking matcher: tries item `k` at `pos` and then everything after it through `rest` and
// `cont`, taking group alternatives in order and returning on the first full match.
bool FixedPattern::matchSeq(const Seq& seq, std::size_t k, std::size_t pos, const Cont* cont, State& st) noexcept {
  if (k == seq.size()) return matchCont(cont, pos, st);
  const Node& node = seq[k];
  const Cont rest{&seq, k + 1, cont};
  const std::string_view text = st.text;

  bool matched = false;
  switch (node.kind) {
    case Node::Kind::Set: {
      if (pos >= text.size()) break;
      const Decoded d = decodeUtf8(text, pos);
      bool in = false;
      if (node.word) {
        in = isWordChar(d.cp);
      } else {
        const char32_t folded = foldCase(d.cp);
        // The set members were folded when parsed, so folding the text's character makes the test
        // case-insensitive.
        for (const char32_t cp : node.set) in = in || cp == folded;
      }
      matched = in && matchCont(&rest, pos + d.len, st);
      break;
    }
    case Node::Kind::Group:
      for (const Seq& alt : node.alternatives) {
        if (matchSeq(alt, 0, pos, &rest, st)) {
          matched = true;
          break;
        }
      }
      break;
    case Node::Kind::WordBoundary: {
      const bool before = pos > 0 && isWordChar(static_cast<unsigned char>(text[pos - 1]));
      const bool after = pos < text.size() && isWordChar(static_cast<unsigned char>(text[pos]));
      matched = before != after && matchCont(&rest, pos, st);
      break;
    }
    // `$` matches only at the end of the whole text, not at a line end.
    case Node::Kind::End: matched = pos == text.size() && matchCont(&rest, pos, st); break;
    case Node::Kind::AnyPlus: {
      // `.+` then a literal tail that ends the pattern: it matches when the tail starts somewhere after at
      // least one character of the current line and ends within it. One scan per line finds the last
      // start of the tail, which answers for every position of that line.
      if (pos >= text.size()) break;
      const Decoded first = decodeUtf8(text, pos);
      if (isLineTerminator(first.cp)) break;
      Memo& m = st.memo;
      // The memo is reused while `pos` stays inside the line it last scanned; any other position
      // rescans.
      if (m.lineStart == std::string_view::npos || pos < m.lineStart || pos >= m.lineEnd) {
        std::size_t start = pos;
        while (start > 0) {
          const Decoded d = decodeUtf8Before(text, start);
          if (isLineTerminator(d.cp)) break;
          start -= d.len;
        }
        std::size_t end = pos;
        while (end < text.size()) {
          const Decoded d = decodeUtf8(text, end);
          if (isLineTerminator(d.cp)) break;
          end += d.len;
        }
        m.lineStart = start;
        m.lineEnd = end;
        m.lastTail = std::string_view::npos;
        Memo unused;
        // The tail is matched against the text cut at the line's end, so no tail can reach past
        // it; it gets its own throwaway memo.
        State lineState{text.substr(0, end), unused};
        for (std::size_t q = start; q < end; ++q) {
          if (matchSeq(node.tail, 0, q, nullptr, lineState)) m.lastTail = q;
        }
      }
      // With line "ab xyz", tail "z" and pos 0, lastTail is 5, and 5 >= 0 + 1 matches. Matching
      // ends here: no continuation is tried after the tail.
      matched = m.lastTail != std::string_view::npos && m.lastTail >= pos + first.len;
      break;
    }
  }
  // An optional item that fails, its continuation included, is tried again as skipped.
  if (!matched && node.optional) matched = matchCont(&rest, pos, st);
  return matched;
}

// Applies the cheap filters, then the full match at `pos`; the caller's memo lets calls at
// positions of one line share a single line scan.
bool FixedPattern::matchesAt(std::string_view text, std::size_t pos, Memo& memo) const noexcept {
  // `pos` must not exceed `text.size()`, or the unsigned difference wraps.
  if (text.size() - pos < literalPrefix_.size()) return false;
  for (std::size_t k = 0; k < literalPrefix_.size(); ++k) {
    if (asciiLower(text[pos + k]) != literalPrefix_[k]) return false;
  }
  if (!leadingTriples_.empty()) {
    // Patterns that open with a choice: their first three characters must be one of the few possible.
    char32_t first[3];
    std::size_t p = pos;
    for (char32_t& c : first) {
      if (p >= text.size()) return false;
      const Decoded d = decodeUtf8(text, p);
      c = foldCase(d.cp);
      p += d.len;
    }
    bool any = false;
    for (const std::u32string& t : leadingTriples_)
      any = any || (t[0] == first[0] && t[1] == first[1] && t[2] == first[2]);
    if (!any) return false;
  }
  State st{text, memo};
  return matchSeq(root_, 0, pos, nullptr, st);
}

// Tries every character start, including the end position for patterns that can match there,
// sharing one memo across all of them.
bool FixedPattern::search(std::string_view text) const noexcept {
  Memo memo;
  State st{text, memo};
  for (std::size_t pos = 0; pos <= text.size(); ++pos) {
    if (pos < text.size()) {
      const auto b = static_cast<unsigned char>(text[pos]);
      // Continuation bytes are skipped, so matches start only on character boundaries.
      if ((b & 0xC0) == 0x80) continue; // inside a character
      if (!anyFirst_ && !firstBytes_[b]) continue;
    } else if (!anyFirst_) {
      break;
    }
    if (matchSeq(root_, 0, pos, nullptr, st)) return true;
  }
  return false;
}

} // namespace charlario::detail
