// Reading chat-dump's inputs: whole files and standard input.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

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

/// Everything on standard input.
inline std::string readStandardInput() {
  std::string text;
  char chunk[65536];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, stdin)) text.append(chunk, n);
  return text;
}

} // namespace charlario::tools
