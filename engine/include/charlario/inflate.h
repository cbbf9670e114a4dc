// Raw deflate (RFC 1951) decompression of an archive entry, straight into one growing block, in one call or in steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace charlario {

/// How an inflate went.
enum class InflateStatus : std::uint8_t {
  Ok,
  Corrupt,     ///< not a deflate stream: bad block type, code set, symbol, distance or stored length
  Truncated,   ///< the data ends before the final block does
  TooLarge,    ///< the output would pass the given maximum
  OutOfMemory, ///< the output block could not be had
};

/// Inflates the raw deflate stream `compressed` and appends its bytes to `out`. `expectedSize` (bytes, e.g. an
/// archive directory's claim) is only a hint for the first reservation: a longer output grows the string, up
/// to `maxSize` bytes of output, beyond which the call gives TooLarge. Reading stops at the end of the final
/// block; bytes after it are ignored. On anything but Ok `out` is cut back to its old length. Linear in the
/// input and output; never throws.
InflateStatus inflateRaw(std::string_view compressed, std::string& out, std::size_t expectedSize,
                         std::size_t maxSize) noexcept;

/// An output block from malloc holding exactly `size` bytes (at least one byte allocated, so `data` is never
/// null on Ok); the caller frees it with std::free. Null on anything but Ok.
struct InflatedBlock {
  InflateStatus status = InflateStatus::Ok;
  char* data = nullptr;
  std::size_t size = 0;
};

/// As inflateRaw, into a fresh malloc block: one reservation of `expectedSize` (grown by realloc when the
/// data is longer, shrunk to the output's length at the end), so a long output is never held twice. For
/// builds without exceptions: a failed allocation gives OutOfMemory, never an abort. An InflateJob run to
/// its end.
InflatedBlock inflateRawToBlock(std::string_view compressed, std::size_t expectedSize, std::size_t maxSize) noexcept;

/// inflateRawToBlock a step at a time, for a caller with other work between the steps (a page that must keep
/// drawing through a text of hundreds of megabytes) or that may stop half-way: dropping the job frees all it
/// holds. Gives the same block or status as inflateRawToBlock, whatever the steps' budgets.
class InflateJob {
 public:
  /// The job for `compressed` (which must outlive it, unmoved), its output's first room reserved at once
  /// (see inflateRawToBlock); when that or the job's own memory cannot be had, a job already failed with
  /// OutOfMemory.
  InflateJob(std::string_view compressed, std::size_t expectedSize, std::size_t maxSize) noexcept;
  InflateJob(InflateJob&&) noexcept;
  InflateJob& operator=(InflateJob&&) noexcept;
  ~InflateJob();

  /// Inflates on until about `budget` more bytes of output are written (the step ends after the symbol or the
  /// stored block that passes it; a block's header counts as some output) or the stream ends or fails. True
  /// once the job is done; a failed job has freed its output already. A budget of 0 counts as 1.
  bool step(std::size_t budget) noexcept;
  /// The block (the caller's to free) or the failure, after the steps still to take. Once per job.
  InflatedBlock finish() noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_; ///< null once the job has failed or been finished
  InflateStatus status_ = InflateStatus::Ok;
};

} // namespace charlario
