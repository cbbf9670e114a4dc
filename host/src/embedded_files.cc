// Lookup and per-request Brotli decompression of the embedded table.
#include "embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace charlario::host {

const EmbeddedFile* findEmbeddedFile(std::span<const EmbeddedFile> table, std::string_view key) noexcept {
  const auto it = std::lower_bound(table.begin(), table.end(), key,
                                   [](const EmbeddedFile& file, std::string_view k) { return file.key < k; });
  return it != table.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::vector<std::uint8_t>> decompressEmbedded(const EmbeddedFile& file) {
  std::vector<std::uint8_t> out(file.size);
  std::size_t decodedSize = out.size();
  // One extra byte of room would be needed to notice a longer stream; the one-shot decoder reports a stream
  // that does not fit as an error instead, which is the same verdict.
  const BrotliDecoderResult result = BrotliDecoderDecompress(file.storedSize, file.stored, &decodedSize, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != file.size) return std::nullopt;
  return out;
}

} // namespace charlario::host
