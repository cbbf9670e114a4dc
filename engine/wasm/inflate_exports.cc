// WebAssembly entry point of the inflater: a chat text's deflated entry inflated straight into one engine block.
#include <emscripten.h>

#include <cstdint>
#include <string_view>

#include "charlario/inflate.h"

extern "C" {

/// Inflates the raw deflate stream of `inLength` bytes at `in` into a fresh malloc block of exactly its output,
/// reserving `expected` bytes first (a hint) and giving up past `maxLength` bytes. On 0 (Ok) the block's address
/// and length are written to `*outPointer` and `*outLength`, and the caller owns the block (to free, or to
/// adopt); otherwise nothing is allocated. Returns the InflateStatus: 0 Ok, 1 corrupt, 2 truncated, 3 longer
/// than `maxLength`, 4 out of memory. The input stays the caller's.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_inflate_raw(const char* in, std::uint32_t inLength, std::uint32_t expected,
                                                        std::uint32_t maxLength, std::uint32_t* outPointer,
                                                        std::uint32_t* outLength) {
  const charlario::InflatedBlock block =
      charlario::inflateRawToBlock(std::string_view{in, inLength}, expected, maxLength);
  if (block.status == charlario::InflateStatus::Ok) {
    *outPointer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block.data));
    *outLength = static_cast<std::uint32_t>(block.size);
  }
  return static_cast<std::int32_t>(block.status);
}

} // extern "C"
