#pragma once
// The desktop host's stream for a scheme answer whose body is a file range: WebKit reads it off the main
// thread, piece by piece, straight from the file into its own buffers.

#include <memory>

#include "platform/scheme_messages.hpp"

typedef struct _GInputStream GInputStream;

namespace vantarel::shell::gtk {

// A new stream over `body` (the caller owns the reference). A file that ends before the range does ends
// the stream with an error, so WebKit fails the load instead of taking a short answer as complete.
GInputStream* file_range_stream_new(std::shared_ptr<const platform::SchemeFileBody> body);

}  // namespace vantarel::shell::gtk
