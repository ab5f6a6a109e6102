/*
 * Serves one range of an open file as a GInputStream, so that the reader pulls it in pieces. The
 * constructor function hands the new stream a shared reference to the range, reads advance a count
 * of bytes sent, and closing or finalizing drops the reference. A null body marks the stream as
 * closed.
 */
#include "shell/gtk/gtk_file_stream.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

using vantarel::platform::SchemeFileBody;

struct VantarelFileRangeStream {
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent.
    GInputStream parent;
    // GObject allocates the instance without running C++ constructors, so the shared_ptr lives on
    // the heap behind a plain pointer.
    std::shared_ptr<const SchemeFileBody>* body;  // null once closed
    std::uint64_t sent;
};
struct VantarelFileRangeStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(VantarelFileRangeStream, vantarel_file_range_stream, G_TYPE_INPUT_STREAM)

VantarelFileRangeStream* self_of(GInputStream* stream) { return reinterpret_cast<VantarelFileRangeStream*>(stream); }

// GIO runs this on a worker thread for WebKit's asynchronous reads.
gssize read_piece(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
    VantarelFileRangeStream* self = self_of(stream);
    if (self->body == nullptr) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CLOSED, "The stream is closed.");
        return -1;
    }
    const SchemeFileBody& body = **self->body;
    if (self->sent >= body.length) return 0;
    // With length 500 and 200 bytes sent, at most 300 more are asked for, less if the buffer or
    // the piece limit is smaller.
    const auto want = static_cast<std::size_t>(
        std::min<std::uint64_t>({count, body.length - self->sent, vantarel::platform::kSchemeFilePieceBytes}));
    for (;;) {
        // pread takes an explicit position and leaves the descriptor's own offset alone, so other
        // readers of the same descriptor do not disturb this one.
        const ssize_t got = ::pread(body.file.get(), buffer, want, static_cast<off_t>(body.offset + self->sent));
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) {
            self->sent += static_cast<std::uint64_t>(got);
            return got;
        }
        // Bytes are still owed here, and returning 0 would look like a normal end of the stream.
        if (got == 0) {
            g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "The file ended before its answer did.");
        } else {
            // Saved first, because later calls may overwrite errno.
            const int code = errno;
            g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
        }
        return -1;
    }
}

gboolean close_stream(GInputStream* stream, GCancellable*, GError**) {
    VantarelFileRangeStream* self = self_of(stream);
    delete self->body;
    self->body = nullptr;
    return TRUE;
}

void finalize(GObject* object) {
    VantarelFileRangeStream* self = reinterpret_cast<VantarelFileRangeStream*>(object);
    // Does nothing after a close, which leaves the pointer null.
    delete self->body;
    self->body = nullptr;
    G_OBJECT_CLASS(vantarel_file_range_stream_parent_class)->finalize(object);
}

void vantarel_file_range_stream_class_init(VantarelFileRangeStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = read_piece;
    G_INPUT_STREAM_CLASS(klass)->close_fn = close_stream;
}

void vantarel_file_range_stream_init(VantarelFileRangeStream* self) {
    self->body = nullptr;
    self->sent = 0;
}

}  // namespace

namespace vantarel::shell::gtk {

GInputStream* file_range_stream_new(std::shared_ptr<const platform::SchemeFileBody> body) {
    auto* stream = static_cast<VantarelFileRangeStream*>(g_object_new(vantarel_file_range_stream_get_type(), nullptr));
    // Until this assignment the stream counts as closed, so it comes before the stream is handed
    // out.
    stream->body = new std::shared_ptr<const platform::SchemeFileBody>(std::move(body));
    return G_INPUT_STREAM(stream);
}

}  // namespace vantarel::shell::gtk
