#pragma once
// The loopback host's server as its connections and event sockets see it: the network thread's queue, the
// access rules, the two pools and the sets of open connections and sockets. Boost.Asio only: the HTTP
// connection (connection.cpp) and the WebSocket (event_socket.cpp) keep Beast in their own files, so each
// of the three instantiates only what it uses.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "dispatch/task_pool.hpp"
#include "platform/dialogs.hpp"
#include "shell/http/loopback_host.hpp"
#include "shell/http/request_policy.hpp"
#include "shell/shell.hpp"

namespace vantarel::shell::http_server {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;

// Scheme handlers and asset reads block on files; they run here, off the network thread.
constexpr std::size_t kFileThreads = 4;

// posts are dropped, so a late answer from a long-running task cannot reach freed sockets.
struct Loop {
    std::mutex mutex;
    asio::io_context* io = nullptr;
    // Event and channel frames posted and not yet handed to the sockets. An answer written by the thread
    // that has it waits its turn here while this is not zero, so that frames sent before it go out first.
    std::atomic<std::size_t> frames_on_the_way{0};

    bool post(std::function<void()> job) {
        std::lock_guard lock(mutex);
        if (io == nullptr) return false;
        asio::post(*io, std::move(job));
        return true;
    }
    void close() {
        std::lock_guard lock(mutex);
        io = nullptr;
    }
};

// The host's one dispatcher thread, and whether it has work queued or running. Only the network thread
// hands it work, so once the network thread has seen it idle it stays idle until that thread posts.
class DispatcherThread {
public:
    void post(std::function<void()> job) {
        queued_.fetch_add(1, std::memory_order_relaxed);
        thread_.post([this, job = std::move(job)] {
            job();
            // Released: what the job did is seen by the network thread that finds the thread idle.
            queued_.fetch_sub(1, std::memory_order_release);
        });
    }
    bool idle() const { return queued_.load(std::memory_order_acquire) == 0; }
    void join() { thread_.join(); }

private:
    dispatch::TaskPool thread_{1};
    std::atomic<std::size_t> queued_{0};
};

class Connection;
class EventSocket;

// A new connection on an accepted socket, and its first read; closing it (network thread only).
std::shared_ptr<Connection> make_connection(tcp::socket&& socket, class Server& server);
void start_connection(Connection& connection);
void close_connection(Connection& connection);
// A frame queued on an open event socket, and closing it (network thread only).
void send_event_frame(EventSocket& socket, std::shared_ptr<const std::string> frame);
void close_event_socket(EventSocket& socket);

using DropInjector = std::function<void(std::vector<std::filesystem::path>, double, double)>;

class Server {
public:
    Server(ShellApplication& application, http::LoopbackHost& host, platform::Dialogs& dialogs,
           std::shared_ptr<platform::ScriptedDialogs> script, http::AccessToken token)
        : application_(application),
          host_(host),
          dialogs_(dialogs),
          script_(std::move(script)),
          token_(std::move(token)),
          loop_(std::make_shared<Loop>()),
          acceptor_(io_) {}

    Expected<std::uint16_t, std::string> listen(std::uint16_t port);

    int run(std::stop_token stop);

    // Accessors for the connections (network thread only).
    const http::AdmissionRules& rules() const { return rules_; }
    std::uint16_t port() const { return port_; }
    const std::string& policy() const { return policy_; }
    ShellApplication& application() { return application_; }
    platform::ScriptedDialogs* script() { return script_.get(); }
    // The test hook behind `POST /test/drops`; empty when it is closed.
    void set_drop_injector(DropInjector injector) { drop_injector_ = std::move(injector); }
    const DropInjector& drop_injector() const { return drop_injector_; }
    // The test hook behind `POST /test/close-request`.
    void set_close_request_injection(bool open) { close_request_injection_ = open; }
    // The page hears the close request a user's close of the desktop window raises.
    bool request_window_close() { return host_.emit(kCloseRequestEvent, "null"); }
    const std::shared_ptr<Loop>& loop() const { return loop_; }
    void on_calls(std::function<void()> job) { calls_.post(std::move(job)); }
    // True when nothing is queued or running on the dispatcher thread (network thread only).
    bool calls_idle() const { return calls_.idle(); }
    void on_files(std::function<void()> job) { asio::post(files_, std::move(job)); }

    void add_socket(const std::shared_ptr<EventSocket>& socket) {
        sockets_.insert(socket);
        open_sockets_.store(sockets_.size());
    }
    void remove_socket(const std::shared_ptr<EventSocket>& socket) {
        sockets_.erase(socket);
        open_sockets_.store(sockets_.size());
    }
    void remove_connection(const std::shared_ptr<Connection>& connection) { connections_.erase(connection); }
    bool stopping() const { return stopping_; }

private:
    void accept();

    void broadcast(const std::shared_ptr<const std::string>& frame);

    void shut_down();

    ShellApplication& application_;
    http::LoopbackHost& host_;
    platform::Dialogs& dialogs_;
    std::shared_ptr<platform::ScriptedDialogs> script_;
    DropInjector drop_injector_;
    bool close_request_injection_ = false;
    http::AccessToken token_;
    std::shared_ptr<Loop> loop_;
    // Declared before everything that holds sockets on it, so it is destroyed after them.
    asio::io_context io_{1};
    tcp::acceptor acceptor_;
    asio::steady_timer retry_{io_};
    // Stops serving shortly after the window was destroyed, once the closing call's answer is out.
    asio::steady_timer closing_{io_};
    DispatcherThread calls_;
    asio::thread_pool files_{kFileThreads};
    http::AdmissionRules rules_;
    std::uint16_t port_ = 0;
    std::string policy_;
    std::set<std::shared_ptr<Connection>> connections_;
    std::set<std::shared_ptr<EventSocket>> sockets_;
    std::atomic<std::size_t> open_sockets_{0};
    bool stopping_ = false;
};

}  // namespace vantarel::shell::http_server
