#pragma once
// Programs in pseudo terminals: starting one as the leader of a new session, sizing its terminal, and
// ending the whole session (the program and everything it started, background jobs included).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "error/io_error.hpp"
#include "platform/file_handle.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

struct PtySize {
    std::uint16_t rows = 0;
    std::uint16_t cols = 0;
};

struct PtyStartError {
    // The program is not on the search path (the caller tries the next one).
    bool not_found = false;
    int error = 0;  // errno of the failing step
};

// A started program: the master side of its terminal and its process id, which is also its session id.
struct PtyChild {
    FileHandle master;
    pid_t pid = -1;
};

// Starts `program` (looked up on PATH) with `arguments` in a new pseudo terminal of `size`, in `folder`
// when that is an existing folder. The program gets this process's environment with TERM set to
// "xterm-256color" and nothing else changed. A failed exec is reported, never a half-started child.
Expected<PtyChild, PtyStartError> start_in_pty(const std::string& program, const std::vector<std::string>& arguments,
                                               PtySize size, const std::string& folder);

Expected<void, IoError> resize_pty(int master, PtySize size);

// SIGKILL to the session's process group and to every process whose session id is `session`, repeated
// until no live process of the session is left (zombies wait for their parent to reap them).
void kill_process_session(pid_t session);

// Blocks until the child has ended and reaps it.
void reap_child(pid_t pid);

}  // namespace vantarel::platform
