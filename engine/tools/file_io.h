// Reading chat-dump's inputs: whole files (mapped where they can be) and standard input.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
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

/// A whole file to read: a regular file is mapped (no copy, no zero-filled buffer: the parser reads the
/// page cache directly, which spares the largest chats about half their reading time); anything else,
/// such as a pipe, is read into memory.
class InputFile {
 public:
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (mapped_ != nullptr) munmap(mapped_, size_);
  }

  /// The file at `path`; nothing (errno set) when it cannot be read.
  static std::unique_ptr<InputFile> open(const std::string& path) {
    std::unique_ptr<InputFile> file(new InputFile);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && info.st_size > 0) {
      void* p = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        madvise(p, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
        file->mapped_ = p;
        file->size_ = static_cast<std::size_t>(info.st_size);
        ::close(fd);
        return file;
      }
    }
    ::close(fd);
    std::optional<std::string> text = readFile(path);
    if (!text) return nullptr;
    file->copy_ = std::move(*text);
    return file;
  }

  std::string_view text() const noexcept {
    return mapped_ != nullptr ? std::string_view{static_cast<const char*>(mapped_), size_} : std::string_view{copy_};
  }

 private:
  InputFile() = default;
  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string copy_;
};

/// Everything on standard input.
inline std::string readStandardInput() {
  std::string text;
  char chunk[65536];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin)) text.append(chunk, n);
  return text;
}

} // namespace charlario::tools
