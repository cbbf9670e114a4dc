// Reading chat-dump's inputs: whole files (in a block of their own for the parser) and standard input.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace charlario::tools {

/// The whole file, read into one buffer of its size (no growing copies: the peak-memory figures of the
/// benchmarks come from this tool).
inline std::optional<std::string> readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  struct stat info {};
  if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return std::nullopt;
  }
  std::string text;
  if (S_ISREG(info.st_mode) && info.st_size > 0) text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
  text.resize(got);
  // Files whose size is not known up front (pipes) are read in pieces.
  char chunk[65536];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, f)) text.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

/// A whole file in a block from malloc, for a parse in place that takes the block over: the file is read
/// straight into it, and the parse writes over it, so the text costs its size once.
struct FileBlock {
  char* data = nullptr; ///< from malloc
  std::size_t size = 0;
};

/// The file at `path` in a block of its own; nothing (errno set) when it cannot be read.
inline std::optional<FileBlock> readFileBlock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return std::nullopt;
  }
  // Room for the size the file claims and one byte more, so that its end shows without growing the
  // block; more room as long as it gives more (pipes claim no size).
  FileBlock block;
  std::size_t capacity =
      (S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 65535) + 1;
  block.data = static_cast<char*>(std::malloc(capacity));
  while (block.data != nullptr) {
    if (block.size == capacity) {
      capacity += capacity / 2;
      void* grown = std::realloc(block.data, capacity);
      if (grown == nullptr) break;
      block.data = static_cast<char*>(grown);
    }
    const ssize_t n = ::read(fd, block.data + block.size, capacity - block.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      std::free(block.data);
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0) {
      ::close(fd);
      return block;
    }
    block.size += static_cast<std::size_t>(n);
  }
  std::free(block.data);
  ::close(fd);
  errno = ENOMEM;
  return std::nullopt;
}

/// Everything on standard input.
inline std::string readStandardInput() {
  std::string text;
  char chunk[65536];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin)) text.append(chunk, n);
  return text;
}

} // namespace charlario::tools
