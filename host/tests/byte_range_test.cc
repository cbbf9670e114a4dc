// parseRangeHeader: the forms of one byte range, and what is ignored or unsatisfiable.
#include "byte_range.h"

#include <gtest/gtest.h>

namespace charlario::host {
namespace {

// One table row: the header, the file size, the expected kind, and the expected inclusive first
// and last byte indices. first and last are only checked in the satisfiable table.
struct Case {
  const char* header;
  std::uint64_t size;
  RangeKind kind;
  std::uint64_t first;
  std::uint64_t last;
};

TEST(ByteRange, ReadsOneRange) {
  // Worked cases: "bytes=-100" on 1000 bytes gives the last 100, 900..999. A last index past the
  // end, even one too large for 64 bits, is clipped to size − 1. The unit is matched
  // case-insensitively, and spaces around the value and after "=" are tolerated.
  const Case cases[] = {
      {"bytes=0-99", 1000, RangeKind::satisfiable, 0, 99},
      {"bytes=10-19", 1000, RangeKind::satisfiable, 10, 19},
      {"bytes=500-", 1000, RangeKind::satisfiable, 500, 999},
      {"bytes=999-999", 1000, RangeKind::satisfiable, 999, 999},
      {"bytes=0-0", 1, RangeKind::satisfiable, 0, 0},
      {"bytes=-100", 1000, RangeKind::satisfiable, 900, 999}, // suffix
      {"bytes=-1000", 1000, RangeKind::satisfiable, 0, 999},
      {"bytes=-5000", 1000, RangeKind::satisfiable, 0, 999},      // suffix longer than the file: all of it
      {"bytes=900-5000", 1000, RangeKind::satisfiable, 900, 999}, // last clipped
      {"bytes=0-99999999999999999999999", 1000, RangeKind::satisfiable, 0, 999}, // overflow clips too
      {"Bytes=1-2", 10, RangeKind::satisfiable, 1, 2},
      {"BYTES=1-2", 10, RangeKind::satisfiable, 1, 2},
      {"  bytes= 1-2 ", 10, RangeKind::satisfiable, 1, 2},
  };
  // Each field is checked separately, and the failure message carries the header.
  for (const auto& c : cases) {
    const RangeRequest r = parseRangeHeader(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    EXPECT_EQ(r.first, c.first) << c.header;
    EXPECT_EQ(r.last, c.last) << c.header;
  }
}

TEST(ByteRange, UnsatisfiableRanges) {
  // A start at or past the size, a zero-length suffix, any range on an empty file, and a start too
  // large for 64 bits are all unsatisfiable, not ignored.
  const Case cases[] = {
      {"bytes=1000-", 1000, RangeKind::unsatisfiable, 0, 0}, // starts at the end
      {"bytes=1000-2000", 1000, RangeKind::unsatisfiable, 0, 0},
      {"bytes=5000-6000", 1000, RangeKind::unsatisfiable, 0, 0},
      {"bytes=-0", 1000, RangeKind::unsatisfiable, 0, 0}, // empty suffix
      {"bytes=0-", 0, RangeKind::unsatisfiable, 0, 0},    // empty file
      {"bytes=-10", 0, RangeKind::unsatisfiable, 0, 0},
      {"bytes=99999999999999999999999-", 1000, RangeKind::unsatisfiable, 0, 0},
  };
  // Only the kind is checked for these rows.
  for (const auto& c : cases) EXPECT_EQ(parseRangeHeader(c.header, c.size).kind, c.kind) << c.header;
}

// Anything outside one plain "bytes=a-b", "a-" or "-b" gives whole, so the header is ignored. This
// covers multiple ranges, other units, first > last, signs, hex, inner spaces and extra dashes.
TEST(ByteRange, IgnoresWhatItCannotRead) {
  for (const char* header :
       {"", "bytes", "bytes=", "bytes=-", "bytes=a-b", "bytes=1-a", "bytes=5-4", "bytes=0-1,5-6", "bytes=0-1, 5-6",
        "items=0-1", "bytes 0-1", "bytes=+1-2", "bytes=1 -2", "bytes=0x10-20", "bytes=--1", "bytes=1-2-3"}) {
    // The header is quoted in the message so that an empty or space-padded one is visible.
    EXPECT_EQ(parseRangeHeader(header, 1000).kind, RangeKind::whole) << '"' << header << '"';
  }
}

} // namespace
} // namespace charlario::host
