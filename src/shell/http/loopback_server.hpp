#pragma once
// The loopback host's server as its connections and event sockets see it: the network threads and their
// queues, the access rules, the two pools and the sets of open connections and sockets. Boost.Asio only:
// the HTTP connection (connection*.cpp) and the WebSocket (event_socket*.cpp) keep Beast in their own files,
// so that each instantiates only what it uses.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "dispatch/task_pool.hpp"
#include "platform/dialogs.hpp"
#include "platform/page_dialogs.hpp"
#include "shell/http/loopback_host.hpp"
#include "shell/http/request_policy.hpp"
#include "shell/shell.hpp"

namespace vantarel::shell::http_server {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;

// Scheme handlers and asset reads block on files; they run here, off the network threads.
constexpr std::size_t kFileThreads = 4;
// Connections are spread over one network thread per processor the process may use (at most this many),
// each connection staying on the one that took it: a network thread parses, admits and hands over each
// call, and answers those it can at once, so with many callers fewer would be the limit.
constexpr std::size_t kMaxNetworkThreads = 16;
// The connections the network threads keep open at most, shared out evenly among them, well within the
// descriptors the process may hold: a flood of local connections costs the oldest of its own lane, not the
// page's calls.
constexpr std::size_t kMaxConnections = 512;

// What other threads post to one network thread. After the server ends posts are dropped, so a late
// answer from a long-running task cannot reach freed sockets.
struct Loop {
    std::mutex mutex;
    asio::io_context* io = nullptr;

    bool post(std::function<void()> job) {
        std::lock_guard lock(mutex);
        if (io == nullptr) return false;
        asio::post(*io, std::move(job));
        return true;
    }
    void open(asio::io_context& context) {
        std::lock_guard lock(mutex);
        io = &context;
    }
    void close() {
        std::lock_guard lock(mutex);
        io = nullptr;
    }
};

// The first network thread's queue, where the event sockets live and every event and channel frame is
// handed to them. An answer written by the thread that has it waits its turn here while frames are on their
// way, so that frames sent before it go out first.
struct EventLoop : Loop {
    // Frames posted and not yet handed to the sockets.
    std::atomic<std::size_t> frames_on_the_way{0};
};

// The host's one dispatcher thread, and whether it has work queued or running. Work is handed to it only
// under the server's call order lock, so a network thread that has seen it idle under that lock knows it
// stays idle until the lock is released.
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

// One network thread: its event loop, the queue other threads post to, and the connections it serves.
struct Lane {
    asio::io_context io{1};
    std::shared_ptr<Loop> loop;
    // Keeps the loop running while the lane serves no connection; released when the server stops.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    // Touched on this lane's thread only.
    std::set<std::shared_ptr<Connection>> connections;
    // Read by the accepting thread to choose the lane of the next connection.
    std::atomic<std::size_t> connection_count{0};
    // Every lane but the first, which runs on the thread that calls `run`.
    std::thread thread;
    // The connections it keeps open at most: its share of kMaxConnections.
    std::size_t max_connections;

    Lane(std::shared_ptr<Loop> queue, std::size_t bound) : loop(std::move(queue)), max_connections(bound) {}
    // The accepting thread counts a connection when it hands it over; it is uncounted when it goes.
    void add(const std::shared_ptr<Connection>& connection) { connections.insert(connection); }
    void remove(const std::shared_ptr<Connection>& connection) {
        if (connections.erase(connection) != 0) connection_count.fetch_sub(1, std::memory_order_relaxed);
    }
};

// A new connection on an accepted socket, and its first read; closing it (its lane's thread only).
std::shared_ptr<Connection> make_connection(tcp::socket&& socket, class Server& server, Lane& lane);
void start_connection(Connection& connection);
// After `newest` joined `lane`: keeps the lane within its bound by closing one connection, the oldest that
// has not completed an authenticated request, else the oldest idle one. False when every other connection
// is busy, so that `newest` is to be closed instead.
bool keep_within_bound(Lane& lane, const std::shared_ptr<Connection>& newest);
void close_connection(Connection& connection);
// A frame queued on an open event socket, and closing it (the first lane's thread only).
void send_event_frame(EventSocket& socket, std::shared_ptr<const std::string> frame);
void close_event_socket(EventSocket& socket);

using DropInjector = std::function<void(std::vector<std::filesystem::path>, double, double)>;

class Server {
public:
    Server(ShellApplication& application, http::LoopbackHost& host, platform::Dialogs& dialogs,
           std::shared_ptr<platform::ScriptedDialogs> script, http::AccessToken token);

    Expected<std::uint16_t, std::string> listen(std::uint16_t port);

    // Serves until stopped. `started` runs on the dispatcher thread once the set-up step has returned: a
    // set-up that ends the process (a failed start) never announces a host that cannot serve.
    int run(std::stop_token stop, std::function<void()> started);

    // Set before `listen` and read-only afterwards, so any network thread may read them.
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
    const std::shared_ptr<EventLoop>& events() const { return events_; }
    // A call from any network thread: answered there while the dispatcher thread has nothing queued or
    // running and the application knows its answer at once (such calls side by side); else to its task
    // at once while that thread is idle and the application takes it there, else queued on the dispatcher
    // thread. Those one at a time, so calls are gated and matched in the order they are taken here.
    void take_call(dispatch::Invocation invocation);
    // Work queued on the dispatcher thread behind every call taken before it.
    void on_calls(std::function<void()> job);
    void on_files(std::function<void()> job) { asio::post(files_, std::move(job)); }
    // The first lane's loop, where the event sockets live.
    asio::io_context& event_context() { return first().io; }

    void add_socket(const std::shared_ptr<EventSocket>& socket) {
        sockets_.insert(socket);
        open_sockets_.store(sockets_.size());
    }
    void remove_socket(const std::shared_ptr<EventSocket>& socket) {
        sockets_.erase(socket);
        open_sockets_.store(sockets_.size());
        // The page that was showing the open dialogs may be the one that left (a reload opens the new
        // page's socket before the old one closes): they are cancelled rather than left waiting.
        if (page_dialogs_) page_dialogs_->page_gone();
    }
    // The dialogs the page draws, when it draws them; set before `run`.
    void set_page_dialogs(std::shared_ptr<platform::PageDialogs> dialogs) { page_dialogs_ = std::move(dialogs); }
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

private:
    Lane& first() { return *lanes_.front(); }
    Lane& least_busy();
    void accept();

    void broadcast(const std::shared_ptr<const std::string>& frame);

    void shut_down();

    ShellApplication& application_;
    http::LoopbackHost& host_;
    platform::Dialogs& dialogs_;
    std::shared_ptr<platform::ScriptedDialogs> script_;
    std::shared_ptr<platform::PageDialogs> page_dialogs_;
    DropInjector drop_injector_;
    bool close_request_injection_ = false;
    http::AccessToken token_;
    std::shared_ptr<EventLoop> events_;
    // Declared before everything that holds sockets on them, so they are destroyed after them.
    std::vector<std::unique_ptr<Lane>> lanes_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    // Stops serving shortly after the window was destroyed, once the closing call's answer is out.
    asio::steady_timer closing_;
    // Shared by the calls answered at once, held alone by every other call's hand-over.
    std::shared_mutex call_order_;
    DispatcherThread calls_;
    asio::thread_pool files_{kFileThreads};
    http::AdmissionRules rules_;
    std::uint16_t port_ = 0;
    std::string policy_;
    // The first lane's thread only.
    std::set<std::shared_ptr<EventSocket>> sockets_;
    std::atomic<std::size_t> open_sockets_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace vantarel::shell::http_server
