// Temporary files for tests that read dropped files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace charlario::host::testing {

/// A file under the temporary folder, removed when this goes away.
class TempFile {
 public:
  explicit TempFile(const std::string& content, const std::string& suffix = ".zip") {
    std::string pattern =
        (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/charlario-test-XXXXXX") + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd >= 0) close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << content;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// 0, 1, …, 255, 0, 1, … for `size` bytes.
inline std::string byteRamp(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i & 0xFF);
  return s;
}

} // namespace charlario::host::testing
