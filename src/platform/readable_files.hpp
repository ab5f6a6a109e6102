#pragma once
// Opening a user's file to read it whole without ever blocking on it. A FIFO named like a document
// blocks an ordinary open until a writer appears, and a device or socket is no document either, so the
// kind is checked before the open, the open itself never waits (O_NONBLOCK) nor follows a link swapped
// in meanwhile (O_NOFOLLOW), and the opened handle must be that same regular file.

#include <sys/stat.h>

#include <filesystem>

#include "platform/file_handle.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

struct ReadableFile {
    FileHandle handle;
    struct stat info {};  // of the opened handle
};

// Why no handle came back: `not_regular` for a folder, FIFO, socket, device or a link that is not
// followed (or leads nowhere); otherwise `error` holds the errno of the call that failed.
struct ReadableFileFailure {
    bool not_regular = false;
    int error = 0;
};

// `name` in the folder handle `folder` (AT_FDCWD for a path), never following a link at its end.
Expected<ReadableFile, ReadableFileFailure> open_readable_file_at(int folder, const char* name);

// The file at `path`. With `follow_links` a link (at any component) is resolved to its target first,
// which is then opened as above; without, a link at its end is `not_regular`.
Expected<ReadableFile, ReadableFileFailure> open_readable_file(const std::filesystem::path& path, bool follow_links);

}  // namespace vantarel::platform
