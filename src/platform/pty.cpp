#include "platform/pty.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace vantarel::platform {
namespace {

constexpr std::string_view kTerminalType = "TERM=xterm-256color";

// This process's environment with TERM replaced; built before the fork, since the child may only make
// async-signal-safe calls.
std::vector<std::string> shell_environment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::string_view(*entry).starts_with("TERM=")) continue;
        env.emplace_back(*entry);
    }
    env.emplace_back(kTerminalType);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

[[noreturn]] void fail_in_child(int error_pipe) {
    const int error = errno;
    (void)!::write(error_pipe, &error, sizeof error);
    ::_exit(127);
}

// The session id of a /proc/<pid>/stat line and whether the process is a zombie; false when unreadable.
bool read_session(pid_t pid, pid_t& session, bool& zombie) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    int ppid = 0, pgrp = 0, sid = 0;
    if (std::sscanf(line.c_str() + close + 3, "%d %d %d", &ppid, &pgrp, &sid) != 3) return false;
    session = sid;
    zombie = state == 'Z' || state == 'X';
    return true;
}

// Kills every live process of the session it finds; answers how many it found.
int kill_session_members(pid_t session) {
    int found = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
        pid_t sid = 0;
        bool zombie = false;
        if (!read_session(static_cast<pid_t>(pid), sid, zombie) || sid != session || zombie) continue;
        ++found;
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    ::closedir(proc);
    return found;
}

}  // namespace

Expected<PtyChild, PtyStartError> start_in_pty(const std::string& program, const std::vector<std::string>& arguments,
                                               PtySize size, const std::string& folder) {
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = shell_environment();
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);
    struct stat folder_stat {};
    const bool use_folder =
        !folder.empty() && ::stat(folder.c_str(), &folder_stat) == 0 && S_ISDIR(folder_stat.st_mode);

    // The exec error travels back over a pipe that the successful exec closes.
    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) return Unexpected(PtyStartError{false, errno});
    FileHandle error_read(error_pipe[0]);
    FileHandle error_write(error_pipe[1]);

    winsize window{};
    window.ws_row = size.rows;
    window.ws_col = size.cols;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &window);
    if (pid < 0) return Unexpected(PtyStartError{false, errno});
    if (pid == 0) {
        // The child: a new session with the terminal as its controlling terminal. Signals start afresh.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::signal(signal_number, SIG_DFL);
        // No descriptor of this process reaches the shell (the error pipe is close-on-exec already).
        ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
        if (use_folder && ::chdir(folder.c_str()) != 0) fail_in_child(error_write.get());
        ::execvpe(argv[0], argv.data(), envp.data());
        fail_in_child(error_write.get());
    }
    FileHandle master_handle(master);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    error_write.reset();
    int child_error = 0;
    ssize_t got;
    do {
        got = ::read(error_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof child_error)) {
        reap_child(pid);
        return Unexpected(PtyStartError{child_error == ENOENT, child_error});
    }
    return PtyChild{std::move(master_handle), pid};
}

Expected<void, IoError> resize_pty(int master, PtySize size) {
    winsize window{};
    window.ws_row = size.rows;
    window.ws_col = size.cols;
    if (::ioctl(master, TIOCSWINSZ, &window) != 0) return Unexpected(IoError::last_os_error());
    return {};
}

void kill_process_session(pid_t session) {
    if (session <= 1) return;
    using namespace std::chrono_literals;
    // A process may fork while it is being killed; keep going until a pass finds no one. The bound only
    // guards against a session that keeps a process alive against SIGKILL (one stuck in the kernel).
    for (int pass = 0; pass < 500; ++pass) {
        ::kill(-session, SIGKILL);
        if (kill_session_members(session) == 0) return;
        std::this_thread::sleep_for(2ms);
    }
}

void reap_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace vantarel::platform
