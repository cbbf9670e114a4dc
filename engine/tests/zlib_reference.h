// zlib as the reference deflate implementation for the inflater's tests, fuzzer and benchmark (never the engine).
#pragma once

#include <zlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace charlario::testing {

/// `data` as a raw deflate stream (no zlib or gzip wrapper) at `level`, with `strategy` and a window of
/// 2^`windowBits` bytes (9 to 15).
inline std::string zlibDeflateRaw(std::string_view data, int level = 6, int strategy = Z_DEFAULT_STRATEGY,
                                  int windowBits = 15) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -windowBits, 8, strategy) != Z_OK) return {};
  // deflateBound is not always enough for small windows at level 0 on every zlib: grow until it ends.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK || status == Z_BUF_ERROR) {
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    status = deflate(&z, Z_FINISH);
    if (status == Z_STREAM_END) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END ? out : std::string{};
}

/// What zlib makes of `compressed` as a raw deflate stream: the output when the final block ends within it
/// (trailing bytes ignored), nothing when zlib refuses it or it ends early. At most `maxSize` bytes are kept.
inline std::optional<std::string> zlibInflateRaw(std::string_view compressed, std::size_t maxSize = 1u << 26) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  int status = Z_OK;
  char chunk[16384];
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
    if (out.size() > maxSize) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)) break;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

} // namespace charlario::testing
