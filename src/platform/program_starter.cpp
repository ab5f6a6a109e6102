#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/process_runner.hpp"
#include "platform/window_system.hpp"

extern char** environ;

namespace vantarel::platform {

Expected<std::uint32_t, ProgramStartFailure> SpawnProgramStarter::start(const std::filesystem::path& program) {
    posix_spawnattr_t attributes;
    // A session of its own, so that the program outlives a terminal or process group we belong to.
    if (init_default_signal_attributes(attributes, POSIX_SPAWN_SETSID) != 0)
        return Unexpected(ProgramStartFailure::Failed);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (rc == ENOENT || rc == EACCES || rc == EPERM) return Unexpected(ProgramStartFailure::NotStartable);
    if (rc != 0) return Unexpected(ProgramStartFailure::Failed);
    // Every started program is reaped when it ends, whoever ends it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return static_cast<std::uint32_t>(pid);
}

}  // namespace vantarel::platform
