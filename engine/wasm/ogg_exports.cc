// WebAssembly entry point of the Ogg length reader: a recording's first and last bytes in, seconds out.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <span>

#include "charlario/ogg_duration.h"

extern "C" {

/// The length in seconds of the Ogg Opus or Vorbis recording whose first `headLength` bytes and last
/// `tailLength` bytes lie back to back at `bytes`; negative when they tell none.
EMSCRIPTEN_KEEPALIVE double charlario_ogg_duration(const std::uint8_t* bytes, std::uint32_t headLength,
                                                   std::uint32_t tailLength) {
  return charlario::oggDuration({bytes, headLength}, {bytes + headLength, tailLength});
}

} // extern "C"
