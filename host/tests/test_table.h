// A small embedded file table built at test time, compressed the way the generator does.
#pragma once

#include <brotli/encode.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "embedded_files.h"

namespace charlario::host::testing {

// Owns the keys and compressed bytes that its EmbeddedFile entries point into. Both are deques
// because push_back on a deque leaves existing elements in place, so earlier pointers stay valid.
class TestTable {
 public:
  TestTable(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [key, content] : files) {
      keys_.push_back(key);
      // The maximum compressed size plus 16 bytes is a buffer Brotli can always fill. size is
      // in/out, so it holds the real compressed length for the resize.
      std::size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
      std::vector<std::uint8_t> stored(size);
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, content.size(),
                            reinterpret_cast<const std::uint8_t*>(content.data()), &size, stored.data());
      stored.resize(size);
      stored_.push_back(std::move(stored));
      entries_.push_back({keys_.back(), stored_.back().data(), stored_.back().size(), content.size()});
    }
    // Sorting moves only the EmbeddedFile values, so their pointers into keys_ and stored_ stay
    // valid and entries come out in key order.
    std::sort(entries_.begin(), entries_.end(),
              [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.key < b.key; });
  }

  // The span is valid only while this TestTable lives.
  std::span<const EmbeddedFile> span() const { return entries_; }

 private:
  std::deque<std::string> keys_;
  std::deque<std::vector<std::uint8_t>> stored_;
  std::vector<EmbeddedFile> entries_;
};

/// The five files of the interface in the shape the shipped table has (contents made up).
inline const TestTable& shippedShapeTable() {
  // Built once on first call; as a function-local static it lives to program end, so spans from it
  // never dangle.
  static const TestTable TABLE{
      {"/index.html", "<!doctype html><html lang=\"es\"><div id=\"root\"></div></html>"},
      {"/assets/solandria-lockup-onlight-DUMv8KAh.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
      {"/assets/solandria-lockup-ondark-DV4eOVox.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>"},
      {"/assets/index-WRfJ7TzI.js", "console.log('charlario');"},
      {"/assets/index-02i-hcpz.css", ":root{--bg:#fff}"},
  };
  return TABLE;
}

} // namespace charlario::host::testing
