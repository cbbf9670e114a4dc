// Strict semantic version parsing.
#include "semver.h"

#include <algorithm>
#include <limits>

namespace charlario::host {
namespace {

bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Only ASCII letters, digits and "-" are accepted; any other byte, non-ASCII included, fails.
bool isIdentifierChar(char c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

/// A numeric part: one or more digits, no leading zero unless it is "0", fitting 64 bits.
std::optional<std::uint64_t> parseNumber(std::string_view text) noexcept {
  // "0" passes, "00" and "01" do not; this test runs before the digit test, so "0x" fails here
  // too.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Rejects before multiplying. For "18446744073709551616", the value before the last digit is
    // 1844674407370955161, above (2^64−1−6)/10 = 1844674407370955160, so it fails; with a last
    // digit of 5 it passes as 2^64−1.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

/// Dot-separated identifiers; `numericNoLeadingZero` applies the pre-release rule for all-digit identifiers.
bool validIdentifiers(std::string_view text, bool numericNoLeadingZero) noexcept {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view id =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Empty identifiers catch leading, trailing or doubled dots: "alpha..1" and "1." both fail.
    if (id.empty() || !std::all_of(id.begin(), id.end(), isIdentifierChar)) return false;
    // Only all-digit identifiers are checked, so "alpha01" passes; build identifiers such as "001"
    // pass because the flag is false for them.
    if (numericNoLeadingZero && std::all_of(id.begin(), id.end(), isDigit) && id.size() > 1 && id[0] == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

} // namespace

std::optional<SemVer> parseSemVer(std::string_view text) noexcept {
  SemVer version;
  // Build metadata is split off first because it may contain "-": "1.0.0+build-1" has no
  // pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!validIdentifiers(build, false)) return std::nullopt;
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // The first "-" ends the core, so "1.0.0-alpha-1" has the pre-release "alpha-1".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view pre = text.substr(dash + 1);
    if (!validIdentifiers(pre, true)) return std::nullopt;
    version.preRelease = std::string(pre);
    text = text.substr(0, dash);
  }
  const std::size_t dot1 = text.find('.');
  if (dot1 == std::string_view::npos) return std::nullopt;
  const std::size_t dot2 = text.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return std::nullopt;
  const auto major = parseNumber(text.substr(0, dot1));
  const auto minor = parseNumber(text.substr(dot1 + 1, dot2 - dot1 - 1));
  const auto patch = parseNumber(text.substr(dot2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

} // namespace charlario::host
