// WebAssembly entry points of the inflater: a chat text's deflated entry inflated straight into one engine block,
// in one call or in steps with the page's turns between them.
#include <emscripten.h>

#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "charlario/inflate.h"

namespace {

/// Hands an inflated block to the page: its address and length in the two slots on Ok. Returns the status.
std::int32_t handOut(const charlario::InflatedBlock& block, std::uint32_t* outPointer, std::uint32_t* outLength) {
  if (block.status == charlario::InflateStatus::Ok) {
    *outPointer = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block.data));
    *outLength = static_cast<std::uint32_t>(block.size);
  }
  return static_cast<std::int32_t>(block.status);
}

} // namespace

extern "C" {

/// Inflates the raw deflate stream of `inLength` bytes at `in` into a fresh malloc block of exactly its output,
/// reserving `expected` bytes first (a hint) and giving up past `maxLength` bytes. On 0 (Ok) the block's address
/// and length are written to `*outPointer` and `*outLength`, and the caller owns the block (to free, or to
/// adopt); otherwise nothing is allocated. Returns the InflateStatus: 0 Ok, 1 corrupt, 2 truncated, 3 longer
/// than `maxLength`, 4 out of memory. The input stays the caller's.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_inflate_raw(const char* in, std::uint32_t inLength, std::uint32_t expected,
                                                        std::uint32_t maxLength, std::uint32_t* outPointer,
                                                        std::uint32_t* outLength) {
  return handOut(charlario::inflateRawToBlock(std::string_view{in, inLength}, expected, maxLength), outPointer,
                 outLength);
}

/// As charlario_inflate_raw, in steps: a job to step with charlario_inflate_step and then end with
/// charlario_inflate_finish or charlario_inflate_cancel, or null when the engine has no memory for it. The
/// input stays the caller's and must stay in place until then.
EMSCRIPTEN_KEEPALIVE charlario::InflateJob* charlario_inflate_start(const char* in, std::uint32_t inLength,
                                                                    std::uint32_t expected, std::uint32_t maxLength) {
  // Made in place first and moved to the heap after: the output's room is then asked for before the job's
  // small allocations, and takes the block the page has just freed for it.
  charlario::InflateJob job(std::string_view{in, inLength}, expected, maxLength);
  return new (std::nothrow) charlario::InflateJob(std::move(job));
}

/// Inflates on through about `budget` bytes of output: 1 once the job is done (finish it then), 0 while more
/// is to come.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_inflate_step(charlario::InflateJob* job, std::uint32_t budget) {
  return job->step(budget) ? 1 : 0;
}

/// Ends `job` (freed here) after any steps still to take, as charlario_inflate_raw does: the status, and on 0
/// the block in the two slots, the caller's from then on.
EMSCRIPTEN_KEEPALIVE std::int32_t charlario_inflate_finish(charlario::InflateJob* job, std::uint32_t* outPointer,
                                                           std::uint32_t* outLength) {
  const charlario::InflatedBlock block = job->finish();
  delete job;
  return handOut(block, outPointer, outLength);
}

/// Drops `job` unfinished, with whatever output it holds.
EMSCRIPTEN_KEEPALIVE void charlario_inflate_cancel(charlario::InflateJob* job) {
  delete job;
}

} // extern "C"
