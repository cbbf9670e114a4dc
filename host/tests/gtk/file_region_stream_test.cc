// fileRegionStreamNew: exactly the region's bytes, read in the reader's pieces, an error for a shrunk file.
#include "gtk/file_region_stream.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "../temp_file.h"

namespace charlario::host::gtk {
namespace {

using testing::byteRamp;
using testing::TempFile;

/// Reads `stream` to its end in pieces of `piece` bytes; each read must stay within what was asked.
std::string readAll(GInputStream* stream, std::size_t piece, GError** error) {
  // One buffer of `piece` bytes is reused. A negative read ends the loop with the bytes read so
  // far and the error left in *error, and zero is the end of the stream.
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    const gssize n = g_input_stream_read(stream, buffer.data(), piece, nullptr, error);
    if (n < 0) return out;
    EXPECT_LE(static_cast<std::size_t>(n), piece);
    if (n == 0) return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// The file is 3 MiB + 17 bytes. The regions cover the whole file, 2 MiB from offset 1000, the last
// 5 bytes, an empty region at 12345, and one byte at 7. Reading in 64 KiB pieces makes the large
// regions span many reads.
TEST(FileRegionStream, GivesExactlyTheRegionInTheReadersPieces) {
  const std::string content = byteRamp(3 * 1024 * 1024 + 17);
  const TempFile file(content);
  const struct {
    std::uint64_t offset, length;
  } regions[] = {{0, content.size()}, {1000, 2 * 1024 * 1024}, {content.size() - 5, 5}, {12345, 0}, {7, 1}};
  for (const auto& r : regions) {
    GError* error = nullptr;
    GInputStream* stream = fileRegionStreamNew(file.path().c_str(), r.offset, r.length, &error);
    ASSERT_NE(stream, nullptr);
    const std::string got = readAll(stream, 64 * 1024, &error);
    EXPECT_EQ(error, nullptr);
    // Comparing with == inside EXPECT_TRUE keeps a failure message to the offset and length
    // instead of megabytes of bytes.
    EXPECT_TRUE(got == content.substr(r.offset, r.length)) << r.offset << "+" << r.length;
    g_object_unref(stream);
  }
}

// The region is file bytes 100..1099. Skipping 400 moves to file offset 500, leaving 600 bytes to
// read in 333-byte pieces. At the end of the region a skip returns 0.
TEST(FileRegionStream, SkipsWithinTheRegion) {
  const std::string content = byteRamp(10000);
  const TempFile file(content);
  GInputStream* stream = fileRegionStreamNew(file.path().c_str(), 100, 1000, nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(g_input_stream_skip(stream, 400, nullptr, nullptr), 400);
  EXPECT_TRUE(readAll(stream, 333, nullptr) == content.substr(500, 600));
  EXPECT_EQ(g_input_stream_skip(stream, 10, nullptr, nullptr), 0);
  g_object_unref(stream);
}

// The region is bytes 1000..3999. The file is cut to 2000 bytes after the stream is made, so
// reading gives bytes 1000..1999, 1000 in all, and then fails with PARTIAL_INPUT instead of ending
// early without an error.
TEST(FileRegionStream, AFileThatShrankIsAnErrorNotAShortAnswer) {
  const TempFile file(byteRamp(5000));
  GInputStream* stream = fileRegionStreamNew(file.path().c_str(), 1000, 3000, nullptr);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(truncate(file.path().c_str(), 2000), 0);
  GError* error = nullptr;
  const std::string got = readAll(stream, 4096, &error);
  EXPECT_EQ(got.size(), 1000u);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT));
  g_error_free(error);
  g_object_unref(stream);
}

// A missing file fails when the stream is created: null is returned with a NOT_FOUND error.
TEST(FileRegionStream, MissingFileGivesNoStream) {
  GError* error = nullptr;
  EXPECT_EQ(fileRegionStreamNew("/nonexistent/charlario.zip", 0, 1, &error), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
  g_error_free(error);
}

} // namespace
} // namespace charlario::host::gtk
