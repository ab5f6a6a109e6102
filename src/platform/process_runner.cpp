/*
 * Starts helper programs with posix_spawnp and turns the way they end into success or an IoError.
 * The launching thread starts the child, then a detached thread waits for it and passes the wait
 * status back through a promise. The launch waits on the matching future up to the bound and
 * judges the status only if it came in time.
 */
#include "platform/process_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <thread>

extern char** environ;

namespace vantarel::platform {

namespace {

// Waits for the child to end and answers its wait status (-1 when waiting failed).
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait while the child still runs, so only other errors give
        // up.
        if (errno != EINTR) return -1;
    }
    return status;
}

// The -1 from a failed wait is ruled out before the status macros are used. An exit with 3 reads
// "xdg-open exited with status 3".
Expected<void, IoError> ended(const std::string& program, int status) {
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string how = "could not be waited for";
    if (status >= 0 && WIFEXITED(status)) how = "exited with status " + std::to_string(WEXITSTATUS(status));
    if (status >= 0 && WIFSIGNALED(status)) how = "was ended by signal " + std::to_string(WTERMSIG(status));
    return Unexpected(IoError::custom(IoKind::Other, program + " " + how));
}

Expected<pid_t, IoError> spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        return Unexpected(IoError::custom(IoKind::InvalidInput, "no program to start"));
    }
    for (const auto& arg : argv) {
        if (arg.find('\0') != std::string::npos) {
            return Unexpected(IoError::custom(IoKind::InvalidInput, "an argument contains a NUL character"));
        }
    }
    std::vector<char*> args;
    // One slot more than the arguments, for the null pointer that ends the list.
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) return Unexpected(IoError::from_errno(rc));
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    if (const int rc = init_default_signal_attributes(attributes); rc != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return Unexpected(IoError::from_errno(rc));
    }

    pid_t pid = 0;
    // The spawn call returns its error number instead of setting errno, so rc itself is turned
    // into the error.
    int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return Unexpected(IoError::from_errno(rc));
    return pid;
}

}  // namespace

// `ended` answers a program's own refusal as the one custom failure without an operating-system number.
bool program_refused(const IoError& error) { return error.kind() == IoKind::Other && !error.raw_os_error(); }

int init_default_signal_attributes(posix_spawnattr_t& attributes, short more_flags) {
    if (const int rc = ::posix_spawnattr_init(&attributes); rc != 0) return rc;
    // A signal mask survives exec, so without this empty one the child would keep signals blocked
    // here.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    // Ignored signals also stay ignored across exec, hence the full set to be put back to default.
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes,
                               static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | more_flags));
    return 0;
}

Expected<void, IoError> SpawnProcessRunner::launch(const std::vector<std::string>& argv,
                                                   std::chrono::milliseconds bound) {
    pid_t pid = VANTAREL_TRY(spawn(argv));
    // The reaper outlives a wait that gives up, so a program that keeps running is still reaped.
    auto status = std::make_shared<std::promise<int>>();
    std::future<int> outcome = status->get_future();
    // The thread holds the pid and the promise by value, so it uses nothing of this call's frame
    // after launch returns.
    std::thread([pid, status] { status->set_value(reap(pid)); }).detach();
    // With a bound of 5000 ms, a child that exits with 3 after one second is a failure. One that
    // does so after six seconds has already been reported as success, and its status is dropped.
    if (outcome.wait_for(bound) != std::future_status::ready) return {};
    return ended(argv.front(), outcome.get());
}

}  // namespace vantarel::platform
