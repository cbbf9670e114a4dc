// The embedded file table: the built interface, Brotli-compressed, generated from ui/dist at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace charlario::host {

/// One file of the interface as stored in the executable.
struct EmbeddedFile {
  std::string_view key;       ///< absolute path below the origin, e.g. "/index.html"
  const std::uint8_t* stored; ///< Brotli stream
  std::size_t storedSize;     ///< bytes of `stored`
  std::size_t size;           ///< bytes after decompression
};

/// The table generated from the interface build, sorted by key (defined in the generated source).
std::span<const EmbeddedFile> embeddedFiles() noexcept;

/// The entry with exactly this key, or null. `table` must be sorted by key.
const EmbeddedFile* findEmbeddedFile(std::span<const EmbeddedFile> table, std::string_view key) noexcept;

/// The decompressed bytes of `file`; no value when the stream is damaged or its size differs from `size`.
std::optional<std::vector<std::uint8_t>> decompressEmbedded(const EmbeddedFile& file);

} // namespace charlario::host
