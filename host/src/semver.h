// Semantic version numbers (semver.org 2.0.0), as the application's version is checked at start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace charlario::host {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease; ///< dot-separated identifiers after "-", empty when none
  std::string build;      ///< dot-separated identifiers after "+", empty when none

  bool operator==(const SemVer&) const = default;
};

/// Parses "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" strictly: no leading zeros in numbers or numeric pre-release
/// identifiers, no empty identifiers, identifiers of [0-9A-Za-z-] only, no surrounding white space, numbers that
/// fit 64 bits. No value for anything else.
std::optional<SemVer> parseSemVer(std::string_view text) noexcept;

} // namespace charlario::host
