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
#include <vector>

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

/// Token → dropped file. Tokens are 256 random bits written as 64 lowercase hex digits. Files are kept by drop:
/// the files of one drop stay together until the page's import has read them all, however many there are, and
/// only whole older drops are forgotten, oldest first, once the table holds more than MAX_BYTES of entries. So
/// an import queued long ago can still read its archive unless far larger drops came after it.
class DropTokenTable {
 public:
  static constexpr std::size_t TOKEN_BYTES = 32;
  /// What the entries of older drops may take before the oldest drops are forgotten (about 30,000 files with
  /// paths of ordinary length). The newest drop is kept whole whatever its size.
  static constexpr std::size_t MAX_BYTES = 8 * 1024 * 1024;

  explicit DropTokenTable(RandomFill random = systemRandomFill);

  /// Starts a new drop: the files added from now on are kept or forgotten together.
  void beginDrop();

  /// Registers `file` with the current drop and returns its new token; empty when no random bytes could be
  /// had (the file is then not registered).
  std::string add(DroppedFile file);

  /// The file registered under exactly `token`, or null for any other text.
  const DroppedFile* find(std::string_view token) const;

  /// Files registered.
  std::size_t size() const noexcept { return files_.size(); }
  /// What the entries take, as MAX_BYTES counts it (bytes).
  std::size_t bytes() const noexcept { return bytes_; }

  /// What one entry counts for: its strings plus a fixed overhead for the table's own bookkeeping (bytes).
  static std::size_t entryBytes(const DroppedFile& file) noexcept;

 private:
  struct Drop {
    std::vector<std::string> tokens;
    std::size_t bytes = 0;
  };
  void evictOlderDrops();

  RandomFill random_;
  std::unordered_map<std::string, DroppedFile> files_;
  std::deque<Drop> drops_; ///< oldest first; the back is the current drop
  std::size_t bytes_ = 0;
};

/// Whether `text` has the shape of a token (64 lowercase hex digits); says nothing about registration.
bool looksLikeDropToken(std::string_view text) noexcept;

} // namespace charlario::host
