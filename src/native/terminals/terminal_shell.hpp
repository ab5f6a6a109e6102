#pragma once
// The shell of one terminal session: started in its own pseudo terminal as the leader of a new session,
// fed with typed input by a writer thread of its own, and ended together with everything it started.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "platform/file_handle.hpp"
#include "platform/pty.hpp"

namespace vantarel::native {

// One program the terminal may run, tried in list order.
struct ShellProgram {
    std::string program;  // a name looked up on PATH, or a path
    std::vector<std::string> arguments;
};

// PowerShell 7, Windows PowerShell (both with "-NoLogo"), then the user's $SHELL, then /bin/bash.
std::vector<ShellProgram> default_shell_programs();

// Input waiting for the shell; more than this unwritten is refused rather than held without bound.
inline constexpr std::size_t kMaxPendingInput = 1024 * 1024;

// The master side of a shell's terminal, shared by the session (resizes), the reader and the writer;
// closed when the last of them lets go.
using TerminalEndpoint = std::shared_ptr<platform::FileHandle>;

// A running shell. Destroying it ends the shell's whole session (every process it started) and stops
// its writer thread; the exit waiter still reaps the shell itself.
class TerminalShellProcess {
public:
    TerminalShellProcess(TerminalEndpoint endpoint, pid_t pid);
    ~TerminalShellProcess();
    TerminalShellProcess(const TerminalShellProcess&) = delete;
    TerminalShellProcess& operator=(const TerminalShellProcess&) = delete;

    // Queues input for the writer thread; never blocks. TerminalIo when too much input is pending or an
    // earlier write failed.
    Result<void> queue_input(std::span<const std::uint8_t> bytes);
    Result<void> resize(platform::PtySize size);

    struct InputQueue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::vector<std::uint8_t>> chunks;
        std::size_t pending = 0;
        bool closed = false;
        bool failed = false;
    };

private:
    TerminalEndpoint endpoint_;
    pid_t pid_;
    std::shared_ptr<InputQueue> input_;
};

struct SpawnedShell {
    std::unique_ptr<TerminalShellProcess> process;
    std::string name;         // the started program's file name
    TerminalEndpoint output;  // for the reader thread
    pid_t child = -1;         // for the exit waiter
};

// Tries each program in order. A program that is not found moves on silently; any other failure is
// remembered: TerminalStartFailed when one happened, TerminalUnavailable when no program exists.
Result<SpawnedShell> spawn_terminal_shell(const std::vector<ShellProgram>& programs, platform::PtySize size,
                                          const std::string& start_folder);

}  // namespace vantarel::native
