// Range header parsing (one range; lists are answered whole, which the HTTP rules allow).
#include "byte_range.h"

#include <limits>
#include <optional>

namespace charlario::host {
namespace {

// Strips only spaces and tabs from both ends, so any other white space is left in place and later
// fails digit parsing, which makes the header count as bad syntax.
std::string_view trimBlanks(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

/// Digits only; values beyond 64 bits saturate, which later counts as "beyond the end".
std::optional<std::uint64_t> parseDigits(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Multiplying by 10 and adding `digit` overflows exactly when value > (max - digit) / 10. Once
    // the value saturates it stays at max for every later digit, so "99999999999999999999" gives
    // max.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      value = std::numeric_limits<std::uint64_t>::max();
    } else {
      value = value * 10 + digit;
    }
  }
  return value;
}

bool startsWithBytesUnit(std::string_view text) noexcept {
  constexpr std::string_view UNIT = "bytes=";
  if (text.size() < UNIT.size()) return false;
  for (std::size_t i = 0; i < UNIT.size(); ++i) {
    char c = text[i];
    // Only ASCII letters are folded, so "Bytes=" and "BYTES=" both match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != UNIT[i]) return false;
  }
  return true;
}

} // namespace

RangeRequest parseRangeHeader(std::string_view header, std::uint64_t size) noexcept {
  header = trimBlanks(header);
  if (!startsWithBytesUnit(header)) return {};
  // 6 is the length of "bytes=" checked just above. Blanks after the "=" are trimmed too.
  const std::string_view spec = trimBlanks(header.substr(6));
  // A comma means a list of ranges, and a list is answered whole.
  if (spec.find(',') != std::string_view::npos) return {};
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view firstText = spec.substr(0, dash);
  const std::string_view lastText = spec.substr(dash + 1);

  // This is the suffix form. With size 1000, "-300" gives 700..999, and "-5000" gives 0..999
  // because the suffix is longer than the file.
  if (firstText.empty()) {
    const auto suffix = parseDigits(lastText);
    if (!suffix) return {};
    // Checking for size 0 here keeps `size - 1` below from wrapping around.
    if (*suffix == 0 || size == 0) return {RangeKind::unsatisfiable};
    return {RangeKind::satisfiable, *suffix >= size ? 0 : size - *suffix, size - 1};
  }
  const auto first = parseDigits(firstText);
  if (!first) return {};
  // The open form "a-" reaches to the end of the file, because this maximum is clipped below.
  std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  if (!lastText.empty()) {
    const auto parsed = parseDigits(lastText);
    // A reversed range makes the whole header ignored rather than unsatisfiable. This is checked
    // before the size, so "bytes=5-3" gives `whole` even for a 2-byte file.
    if (!parsed || *parsed < *first) return {};
    last = *parsed;
  }
  // With size 1000, "1000-" is unsatisfiable and "990-5000" gives 990..999. A size of 0 always
  // lands here, so `size - 1` never wraps.
  if (*first >= size) return {RangeKind::unsatisfiable};
  return {RangeKind::satisfiable, *first, last >= size ? size - 1 : last};
}

} // namespace charlario::host
