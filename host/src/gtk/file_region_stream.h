// A read-only GInputStream over one region of a file, read piece by piece as the reader asks.
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace charlario::host::gtk {

/// A stream of the `length` bytes of the file at `path` that start at byte `offset`. Each read takes at most
/// what the reader asked for, so a large region never sits in memory whole. A file that has become shorter
/// than the region ends the stream with an error, never with fewer bytes than promised. Null (and `error` set)
/// when the file cannot be opened.
GInputStream* fileRegionStreamNew(const char* path, std::uint64_t offset, std::uint64_t length, GError** error);

} // namespace charlario::host::gtk
