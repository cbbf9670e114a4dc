// The files dropped on the window, each reachable by the page only under its own unguessable token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace charlario::host {

/// A file the user dropped on the window, as the host learned it at the drop.
struct DroppedFile {
  std::string path;       ///< absolute path in the file system (bytes as the system gives them)
  std::string name;       ///< display name, UTF-8
  std::uint64_t size = 0; ///< bytes at the drop
  std::string type;       ///< media type guessed from the name, may be empty
};

/// Fills the span with random bytes from a CSPRNG; false when none are available.
using RandomFill = std::function<bool(std::span<std::uint8_t>)>;

/// Random bytes from the kernel (getrandom, else /dev/urandom).
bool systemRandomFill(std::span<std::uint8_t> out) noexcept;

/// Token → dropped file. Tokens are 256 random bits written as 64 lowercase hex digits. The table only grows
/// by drops and keeps the newest MAX_ENTRIES files, so an import queued long ago can still read its archive.
class DropTokenTable {
 public:
  static constexpr std::size_t TOKEN_BYTES = 32;
  static constexpr std::size_t MAX_ENTRIES = 1024;

  explicit DropTokenTable(RandomFill random = systemRandomFill);

  /// Registers `file` and returns its new token; empty when no random bytes could be had (the file is then
  /// not registered).
  std::string add(DroppedFile file);

  /// The file registered under exactly `token`, or null for any other text.
  const DroppedFile* find(std::string_view token) const;

  std::size_t size() const noexcept { return files_.size(); }

 private:
  RandomFill random_;
  std::unordered_map<std::string, DroppedFile> files_;
  std::deque<std::string> order_;
};

/// Whether `text` has the shape of a token (64 lowercase hex digits); says nothing about registration.
bool looksLikeDropToken(std::string_view text) noexcept;

} // namespace charlario::host
