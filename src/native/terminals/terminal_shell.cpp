#include "native/terminals/terminal_shell.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "error/fatal.hpp"

namespace vantarel::native {
namespace {

// Writes queued input in arrival order until the shell is released or a write fails.
void write_input_until_closed(TerminalEndpoint endpoint, std::shared_ptr<TerminalShellProcess::InputQueue> queue) {
    for (;;) {
        std::vector<std::uint8_t> chunk;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&] { return queue->closed || !queue->chunks.empty(); });
            if (queue->closed) return;
            chunk = std::move(queue->chunks.front());
            queue->chunks.pop_front();
        }
        std::size_t written = 0;
        while (written < chunk.size()) {
            const ssize_t n = ::write(endpoint->get(), chunk.data() + written, chunk.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::lock_guard lock(queue->mutex);
                queue->failed = true;
                queue->chunks.clear();
                queue->pending = 0;
                return;
            }
            written += static_cast<std::size_t>(n);
        }
        std::lock_guard lock(queue->mutex);
        queue->pending -= chunk.size();
    }
}

std::string program_file_name(const std::string& program) { return std::filesystem::path(program).filename().string(); }

}  // namespace

std::vector<ShellProgram> default_shell_programs() {
    std::vector<ShellProgram> programs{{"pwsh", {"-NoLogo"}}, {"powershell", {"-NoLogo"}}};
    if (const char* shell = std::getenv("SHELL"); shell != nullptr && *shell != '\0') programs.push_back({shell, {}});
    programs.push_back({"/bin/bash", {}});
    return programs;
}

TerminalShellProcess::TerminalShellProcess(TerminalEndpoint endpoint, pid_t pid)
    : endpoint_(std::move(endpoint)), pid_(pid), input_(std::make_shared<InputQueue>()) {
    try {
        std::thread(write_input_until_closed, endpoint_, input_).detach();
    } catch (const std::system_error&) {
        fatal("the terminal input thread could not be started");
    }
}

TerminalShellProcess::~TerminalShellProcess() {
    platform::kill_process_session(pid_);
    {
        std::lock_guard lock(input_->mutex);
        input_->closed = true;
        input_->chunks.clear();
    }
    input_->wake.notify_all();
}

Result<void> TerminalShellProcess::queue_input(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(input_->mutex);
        if (input_->failed || input_->closed || input_->pending + bytes.size() > kMaxPendingInput) {
            return Unexpected(CoreError(ErrorKind::TerminalIo));
        }
        input_->chunks.emplace_back(bytes.begin(), bytes.end());
        input_->pending += bytes.size();
    }
    input_->wake.notify_one();
    return {};
}

Result<void> TerminalShellProcess::resize(platform::PtySize size) {
    if (!platform::resize_pty(endpoint_->get(), size)) return Unexpected(CoreError(ErrorKind::TerminalIo));
    return {};
}

Result<SpawnedShell> spawn_terminal_shell(const std::vector<ShellProgram>& programs, platform::PtySize size,
                                          const std::string& start_folder) {
    bool start_failed = false;
    for (const ShellProgram& candidate : programs) {
        auto started = platform::start_in_pty(candidate.program, candidate.arguments, size, start_folder);
        if (!started) {
            if (!started.error().not_found) start_failed = true;
            continue;
        }
        auto endpoint = std::make_shared<platform::FileHandle>(std::move(started->master));
        SpawnedShell shell;
        shell.child = started->pid;
        shell.output = endpoint;
        shell.name = program_file_name(candidate.program);
        shell.process = std::make_unique<TerminalShellProcess>(std::move(endpoint), started->pid);
        return shell;
    }
    return Unexpected(CoreError(start_failed ? ErrorKind::TerminalStartFailed : ErrorKind::TerminalUnavailable));
}

}  // namespace vantarel::native
