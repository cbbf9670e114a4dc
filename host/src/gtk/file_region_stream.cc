// File region stream: pread at a moving offset, bounded by the region's remaining length.
#include "file_region_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The GInputStream must come first so that GObject casts between the two types work.
struct RegionStream {
  GInputStream parent;
  int fd;
  guint64 offset;    // of the next byte to read, in the file
  guint64 remaining; // bytes of the region not read yet
};

struct RegionStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(RegionStream, region_stream, G_TYPE_INPUT_STREAM)

RegionStream* asRegion(GInputStream* stream) {
  return G_TYPE_CHECK_INSTANCE_CAST(stream, region_stream_get_type(), RegionStream);
}

// Sets fd to -1 after closing, so a close followed by finalize closes the descriptor only once.
void closeFd(RegionStream* self) {
  if (self->fd >= 0) close(self->fd);
  self->fd = -1;
}

gssize regionRead(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  RegionStream* self = asRegion(stream);
  // Clamps to the region. Example: with remaining 10 and count 4096, want is 10; the next call
  // finds remaining 0 and returns 0, which ends the stream.
  const gsize want = static_cast<gsize>(std::min<guint64>(count, self->remaining));
  if (want == 0) return 0;
  // Cancellation is checked only here, before the read starts.
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  for (;;) {
    // pread reads at an explicit offset and leaves the descriptor's own position untouched. A
    // short positive read is returned as it is, and the reader asks again.
    const ssize_t n = pread(self->fd, buffer, want, static_cast<off_t>(self->offset));
    if (n > 0) {
      self->offset += static_cast<guint64>(n);
      self->remaining -= static_cast<guint64>(n);
      return n;
    }
    if (n == 0) {
      // The answer's length was promised from the size at the request; a shorter file is a failed read.
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "the file became shorter while being read");
      return -1;
    }
    // An interrupted pread is retried; any other errno becomes a GIO error.
    if (errno != EINTR) {
      const int code = errno;
      g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), std::strerror(code));
      return -1;
    }
  }
}

// Skipping only moves the offset and touches no bytes. It is clamped to what remains, so it can
// never go past the region's end.
gssize regionSkip(GInputStream* stream, gsize count, GCancellable*, GError**) {
  RegionStream* self = asRegion(stream);
  const guint64 n = std::min<guint64>(count, self->remaining);
  self->offset += n;
  self->remaining -= n;
  return static_cast<gssize>(n);
}

// Frees the descriptor as soon as the reader closes, without waiting for the last unref.
gboolean regionClose(GInputStream* stream, GCancellable*, GError**) {
  closeFd(asRegion(stream));
  return TRUE;
}

void regionFinalize(GObject* object) {
  closeFd(reinterpret_cast<RegionStream*>(object));
  G_OBJECT_CLASS(region_stream_parent_class)->finalize(object);
}

void region_stream_class_init(RegionStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = regionFinalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = regionRead;
  input->skip = regionSkip;
  input->close_fn = regionClose;
}

// Starting at -1 means finalizing a stream that never got a file closes nothing.
void region_stream_init(RegionStream* self) {
  self->fd = -1;
  self->offset = 0;
  self->remaining = 0;
}

} // namespace

namespace charlario::host::gtk {

GInputStream* fileRegionStreamNew(const char* path, std::uint64_t offset, std::uint64_t length, GError** error) {
  // O_CLOEXEC keeps the descriptor out of processes spawned later.
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved before the next calls can overwrite it.
    const int code = errno;
    g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), std::strerror(code));
    return nullptr;
  }
  // The region is not checked against the file's size here. A region past the end fails on its
  // first read with the partial-input error.
  auto* self = static_cast<RegionStream*>(g_object_new(region_stream_get_type(), nullptr));
  self->fd = fd;
  self->offset = offset;
  self->remaining = length;
  // The caller owns the returned reference.
  return G_INPUT_STREAM(self);
}

} // namespace charlario::host::gtk
