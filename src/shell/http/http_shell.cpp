/*
 * Runs the application behind an HTTP server on the loopback address. `HttpShell::run` picks the
 * dialogs, configures a `Server`, binds it and blocks in `Server::run` until shutdown. The first
 * lane's loop runs on the calling thread and owns the acceptor, the timers and the event sockets;
 * the other lanes have a thread each and serve only connections. Calls from the page pass through
 * `take_call` to the dispatcher thread unless they can be answered sooner, and the host's event
 * frames are posted to the first loop. Work that touches the first loop's state is therefore
 * posted there.
 */
#include "shell/http/http_shell.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/page_dialogs.hpp"
#include "platform/processors.hpp"
#include "shell/http/loopback_server.hpp"

namespace vantarel::shell {

namespace http_server {

constexpr std::chrono::milliseconds kStopAfterDestroy{200};

Server::Server(ShellApplication& application, http::LoopbackHost& host, platform::Dialogs& dialogs,
               std::shared_ptr<platform::ScriptedDialogs> script, http::AccessToken token)
    : application_(application),
      host_(host),
      dialogs_(dialogs),
      script_(std::move(script)),
      token_(std::move(token)),
      events_(std::make_shared<EventLoop>()),
      lanes_([this] {
          // The clamp keeps at least one lane. The connection limit is shared out by integer
          // division, so a limit of 100 over 8 lanes would give 12 each.
          const std::size_t count = std::clamp<std::size_t>(platform::usable_processor_count(), 1, kMaxNetworkThreads);
          const std::size_t bound = kMaxConnections / count;
          std::vector<std::unique_ptr<Lane>> lanes;
          // The first lane runs on `events_` itself, so whatever is posted to `events_` runs on
          // the same thread as the acceptor and the timers.
          lanes.push_back(std::make_unique<Lane>(events_, bound));
          while (lanes.size() < count) lanes.push_back(std::make_unique<Lane>(std::make_shared<Loop>(), bound));
          return lanes;
      }()),
      acceptor_(first().io),
      retry_(first().io),
      closing_(first().io) {}

// Must come before `run`, which passes `port_` to the host. Each step runs only if the ones before
// it succeeded, so `ec` keeps the first error.
Expected<std::uint16_t, std::string> Server::listen(std::uint16_t port) {
    boost::system::error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return Unexpected("Vantarel could not listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    // Read back from the socket because port 0 lets the system choose one; the rules and the
    // policy below need the real number.
    port_ = acceptor_.local_endpoint().port();
    // The injection settings are copied as they stand now, so they must be set before listening.
    // The token is held by pointer and stays owned by this server.
    rules_ = http::AdmissionRules{port_, &token_, script_ != nullptr, static_cast<bool>(drop_injector_),
                                  close_request_injection_};
    policy_ = http::policy_for_port(application_.content_security_policy, port_);
    return port_;
}

int Server::run(std::stop_token stop, std::function<void()> started) {
    for (auto& lane : lanes_) {
        lane->loop->open(lane->io);
        // Keeps the lane's `io.run()` from returning while it has no connections; `shut_down`
        // resets it.
        lane->keep.emplace(lane->io.get_executor());
    }
    host_.set_port(port_);
    host_.attach([this, events = events_](std::string frame) {
        if (open_sockets_.load() == 0) return false;
        auto shared = std::make_shared<const std::string>(std::move(frame));
        // Counted before the post, since the loop may run the job, and count it down, before
        // `post` returns.
        events->frames_on_the_way.fetch_add(1, std::memory_order_relaxed);
        const bool posted = events->post([this, events, shared] {
            broadcast(shared);
            events->frames_on_the_way.fetch_sub(1, std::memory_order_release);
        });
        if (!posted) events->frames_on_the_way.fetch_sub(1, std::memory_order_relaxed);
        return posted;
    });
    // The set-up step runs first on the dispatcher thread; calls queue behind it.
    on_calls([this, started = std::move(started)] {
        // `started` runs only after set-up has returned, so whoever waits for the address line
        // finds the application set up.
        if (application_.setup) application_.setup(host_, dialogs_);
        if (started) started();
    });
    accept();
    // The callback runs on the thread that requests the stop, or right here if that has already
    // happened, so it only posts the shutdown to the first loop.
    std::stop_callback on_stop(stop, [this] { events_->post([this] { shut_down(); }); });
    host_.on_window_destroyed([this, events = events_] {
        events->post([this] {
            // Setting the timer again cancels the wait in progress: a second report 150 ms after
            // the first moves the shutdown to 350 ms after the first.
            closing_.expires_after(kStopAfterDestroy);
            closing_.async_wait([this](boost::system::error_code waited) {
                if (!waited && !stopping()) shut_down();
            });
        });
    });
    for (std::size_t i = 1; i < lanes_.size(); ++i)
        lanes_[i]->thread = std::thread([&io = lanes_[i]->io] { io.run(); });
    first().io.run();
    for (std::size_t i = 1; i < lanes_.size(); ++i) lanes_[i]->thread.join();
    // The host outlives this server, so the callbacks that capture `this` are taken out of it
    // before `run` returns.
    host_.on_window_destroyed(nullptr);
    for (auto& lane : lanes_) lane->loop->close();
    host_.detach();
    // Whatever the two pools still hold finishes before the sockets' loops go.
    calls_.join();
    files_.join();
    return 0;
}

// A hook that returns true has dealt with the invocation. One that returns false must leave it
// intact, because the next step uses it.
void Server::take_call(dispatch::Invocation invocation) {
    if (application_.answer_at_once) {
        // Work is posted to the dispatcher thread only under the exclusive lock: idle here stays idle.
        std::shared_lock shared(call_order_);
        if (calls_.idle() && application_.answer_at_once(invocation)) return;
    }
    // The shared lock has been released by now; a shared mutex cannot be upgraded, and waiting for
    // exclusive use while still sharing it would deadlock. `idle` is asked again below because it
    // may have changed in between.
    std::lock_guard lock(call_order_);
    // The page's dialog calls pass a command that waits on the dispatcher thread for that dialog.
    if (application_.invoke_unless_main_thread && application_.invoke_unless_main_thread(invocation, calls_.idle()))
        return;
    calls_.post([this, invocation = std::move(invocation)]() mutable { application_.invoke(std::move(invocation)); });
}

void Server::on_calls(std::function<void()> job) {
    std::lock_guard lock(call_order_);
    calls_.post(std::move(job));
}

// On a tie the earlier lane wins: counts of 3, 1 and 1 give the second lane. The relaxed counts
// may be slightly old, which affects only the balance.
Lane& Server::least_busy() {
    Lane* chosen = lanes_.front().get();
    for (const auto& lane : lanes_)
        if (lane->connection_count.load(std::memory_order_relaxed) <
            chosen->connection_count.load(std::memory_order_relaxed))
            chosen = lane.get();
    return *chosen;
}

void Server::accept() {
    // Chosen when the wait begins, not when a client arrives, because the new socket is tied to
    // this lane's `io` from the start.
    Lane& lane = least_busy();
    acceptor_.async_accept(lane.io, [this, &lane](boost::system::error_code ec, tcp::socket socket) {
        if (stopping() || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors or memory for a moment: try again shortly rather than stop listening.
            retry_.expires_after(std::chrono::milliseconds(100));
            retry_.async_wait([this](boost::system::error_code waited) {
                if (!waited && !stopping()) accept();
            });
            return;
        }
        // Counted at once, so that the next accept already sees it.
        lane.connection_count.fetch_add(1, std::memory_order_relaxed);
        asio::post(lane.io, [this, &lane, socket = std::move(socket)]() mutable {
            auto connection = make_connection(std::move(socket), *this, lane);
            lane.add(connection);
            // If the stop flag is not yet visible here, the lane's closing job from `shut_down`
            // comes later and finds this connection in the lane; otherwise it is closed here.
            if (stopping() || !keep_within_bound(lane, connection)) {
                close_connection(*connection);
                lane.remove(connection);
                return;
            }
            start_connection(*connection);
        });
        accept();
    });
}

void Server::broadcast(const std::shared_ptr<const std::string>& frame) {
    // Sending only queues the frame and starts an asynchronous write, so a failing socket is
    // removed in a later handler and cannot change `sockets_` during this loop.
    for (const auto& socket : sockets_) send_event_frame(*socket, frame);
}

void Server::shut_down() {
    // Set before the closing jobs are posted, so that accepts and handshakes completing from now
    // on give up.
    stopping_.store(true, std::memory_order_release);
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
    closing_.cancel();
    for (auto& lane : lanes_) {
        // Each lane closes its own connections; its loop ends once they are gone.
        asio::post(lane->io, [lane = lane.get()] {
            // The loop walks a local set, so removals from the lane cannot disturb it; `clear` is
            // there because a moved-from container has no specified content.
            auto connections = std::move(lane->connections);
            lane->connections.clear();
            for (const auto& c : connections) close_connection(*c);
            lane->keep.reset();
        });
    }
    auto sockets = std::move(sockets_);
    sockets_.clear();
    // From here on the host's frame function returns false instead of posting.
    open_sockets_.store(0);
    // A command waiting for the page's answer ends, so the dispatcher thread and the tasks can finish.
    if (page_dialogs_) page_dialogs_->page_gone();
    for (const auto& s : sockets) close_event_socket(*s);
}

}  // namespace http_server

namespace {

using http_server::Server;

class HttpShell final : public Shell {
public:
    explicit HttpShell(HttpShellOptions options) : options_(std::move(options)) {}

    Expected<int, std::string> run(ShellApplication application) override {
        auto token = http::AccessToken::generate();
        if (!token) return Unexpected("Vantarel could not make its access token: " + token.error());
        // A script takes precedence over supplied dialogs; with neither, dialogs are shown in the
        // page through an emitted event.
        std::shared_ptr<platform::Dialogs> dialogs = options_.dialog_script;
        if (!dialogs) dialogs = options_.dialogs;
        std::shared_ptr<platform::PageDialogs> page_dialogs;
        if (!dialogs) {
            page_dialogs = std::make_shared<platform::PageDialogs>(
                [this](std::string payload) { return host_.emit(platform::kPageDialogEvent, std::move(payload)); });
            dialogs = page_dialogs;
        }

        Server server(application, host_, *dialogs, options_.dialog_script, std::move(token).value());
        server.set_page_dialogs(page_dialogs);
        server.set_drop_injector(options_.drop_injector);
        server.set_close_request_injection(options_.close_request_injection);
        auto port = server.listen(options_.port);
        if (!port) return Unexpected(std::move(port).error());
        std::ostream& out = options_.address_output ? *options_.address_output : std::cout;
        const std::string line = http::address_line(*port, server.rules().token->text());
        // Flushed so that a reader on a pipe gets the line at once.
        return server.run(options_.stop, [&out, line] { out << line << '\n' << std::flush; });
    }

private:
    HttpShellOptions options_;
    // Outlives the run: the application's tasks may hold it after the loop has ended.
    http::LoopbackHost host_;
};

}  // namespace

std::unique_ptr<Shell> make_http_shell(HttpShellOptions options) {
    return std::make_unique<HttpShell>(std::move(options));
}

}  // namespace vantarel::shell
