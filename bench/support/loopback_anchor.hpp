#pragma once
// What the benchmarks against a server on the loopback share: a free port, a connection to it, programs
// started without a shell, and nginx (nginx-light) running from a configuration of our own as the anchor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantarel::bench {

// A benchmark that cannot run as set up prints why and ends without figures.
[[noreturn]] inline void stop_with(const std::string& what) {
    std::fprintf(stderr, "benchmark stopped: %s\n", what.c_str());
    std::exit(1);
}

// A connected socket, or -1.
inline int connect_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

inline std::uint16_t free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        stop_with("no free port");
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs a program (looked up on PATH) and waits for it: false unless it exits 0. With `started`, only
// starts it and answers its process id there.
inline bool run_program(const std::vector<std::string>& arguments, pid_t* started = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    if (started != nullptr) {
        *started = pid;
        return true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// nginx in the foreground without a master process when it has one worker, its configuration, logs and
// temporary folders in `dir`. `http` and `server` are directives added to those blocks; the server
// listens on 127.0.0.1 on a port of its own.
struct NginxAnchor {
    pid_t pid = 0;
    std::uint16_t port = 0;

    NginxAnchor(const std::filesystem::path& dir, const std::string& name, int workers, const std::string& http,
                const std::string& server) {
        port = free_loopback_port();
        const std::string d = (dir / name).string();
        std::filesystem::create_directories(d);
        const bool alone = workers == 1;
        std::ofstream(d + "/nginx.conf") << "daemon off;\nmaster_process " << (alone ? "off" : "on")
                                         << ";\nworker_processes "
                                         << (workers > 0 ? std::to_string(workers) : std::string("auto")) << ";\npid "
                                         << d << "/nginx.pid;\n"
                                         << "error_log " << d
                                         << "/nginx-error.log;\nevents { worker_connections 1024; }\n"
                                         << "http {\n  access_log off;\n"
                                         << "  client_body_temp_path " << d << "/nginx-body;\n  proxy_temp_path " << d
                                         << "/nginx-proxy;\n"
                                         << "  fastcgi_temp_path " << d << "/nginx-fastcgi;\n  uwsgi_temp_path " << d
                                         << "/nginx-uwsgi;\n"
                                         << "  scgi_temp_path " << d << "/nginx-scgi;\n"
                                         << http << "  server {\n    listen 127.0.0.1:" << port << ";\n"
                                         << server << "  }\n}\n";
        if (!run_program({"nginx", "-p", d, "-c", d + "/nginx.conf", "-e", d + "/nginx-error.log"}, &pid))
            stop_with("cannot start nginx (apt-get install nginx-light)");
        for (int i = 0; i < 500; ++i) {
            const int fd = connect_loopback(port);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop_with("nginx did not start listening");
    }
    ~NginxAnchor() {
        if (pid <= 0) return;
        // Fast shutdown; a master process stops its workers first.
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    NginxAnchor(const NginxAnchor&) = delete;
    NginxAnchor& operator=(const NginxAnchor&) = delete;
};

}  // namespace vantarel::bench
