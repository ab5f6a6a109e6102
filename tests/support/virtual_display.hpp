#pragma once
// An X server of our own (Xvfb) on a display number it chooses, and the programs a test runs on it, each
// ended by its own pid when the test is done.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantarel::testing {

// The first executable of that name on $PATH.
inline std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// A child process ended by SIGTERM (then reaped) when it goes out of scope.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // `environment`: the child's whole environment (this process's when none); `output`: a file that
    // takes its standard output and error (this process's when empty). The child is killed when the
    // thread that started it ends, so a test that dies leaves no server or window manager behind holding
    // its output open (the test runner waits for that output to end).
    bool start(std::vector<std::string> args, const std::vector<std::string>* environment = nullptr,
               const std::filesystem::path& output = {}) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_copy = environment ? *environment : std::vector<std::string>{};
        std::vector<char*> envp;
        for (std::string& e : env_copy) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* const* child_environment = environment ? envp.data() : environ;
        const pid_t parent = ::getpid();
        // The child writes why it could not run the program here; a pipe closed by the exec is a start.
        int failure[2];
        if (::pipe2(failure, O_CLOEXEC) != 0) return false;
        // Between fork and exec only system calls: the other threads' locks are not ours to take.
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(failure[0]);
            ::close(failure[1]);
            return false;
        }
        if (pid == 0) {
            const auto fail = [&] {
                const int error = errno;
                (void)!::write(failure[1], &error, sizeof error);
                ::_exit(127);
            };
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) fail();
            if (!output.empty()) {
                const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) fail();
            }
            ::execve(argv[0], argv.data(), child_environment);
            fail();
        }
        ::close(failure[1]);
        int error = 0;
        ssize_t got = 0;
        while ((got = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        ::close(failure[0]);
        pid_ = pid;
        if (got > 0) {
            stop();
            return false;
        }
        return true;
    }
    // True once the process has ended (and it is reaped).
    bool ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }
    // Asks with SIGTERM and waits a while; a child that does not end by then (a window manager stuck in
    // its start-up handles SIGTERM only from its main loop) is killed, so no test ever waits on one.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5)) {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!ended()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                int status = 0;
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class VirtualDisplay {
public:
    static std::optional<std::string> xvfb_binary() { return find_program("Xvfb"); }

    // Starts the server and points $DISPLAY at it. The server picks a free display number itself and
    // tells it through a pipe once it accepts connections, so tests running side by side never meet on
    // one number.
    bool start(const std::string& binary) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        ::fcntl(fds[1], F_SETFD, 0);  // the write end is the server's
        const bool started = server_.start(
            {binary, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        ::close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (started) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) {
            server_.stop();
            return false;
        }
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        return true;
    }

    void stop() { server_.stop(); }
    const std::string& display() const { return display_; }

private:
    ChildProcess server_;
    std::string display_;
};

// GTK keeps the first display it opens for the life of the process, so the tests of a program that shows
// GTK windows in-process share one Xvfb of the program's own: started by the first test that asks, with
// $DISPLAY pointing at it, and stopped when the program exits. Null when Xvfb is missing or did not start.
inline const VirtualDisplay* process_display() {
    static VirtualDisplay display;
    static const bool started = [] {
        const auto binary = VirtualDisplay::xvfb_binary();
        return binary && display.start(*binary);
    }();
    return started ? &display : nullptr;
}

}  // namespace vantarel::testing
