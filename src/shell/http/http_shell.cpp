#include "shell/http/http_shell.hpp"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "dispatch/task_pool.hpp"
#include "shell/http/dialog_script.hpp"
#include "shell/http/loopback_host.hpp"
#include "shell/http/request_policy.hpp"

namespace vantarel::shell {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using http::Admission;
using http::Route;

// Argument bodies hold at most a 1 MiB text document, which JSON escaping can make a few times larger.
constexpr std::uint64_t kBodyLimit = 16u * 1024 * 1024;
// The interface sends nothing on the event socket; anything larger than this is not from it.
constexpr std::size_t kSocketMessageLimit = 64u * 1024;
// How long an idle connection may take to send its next request.
constexpr auto kReadTimeout = std::chrono::seconds(120);
// How long a refused connection's remaining input is read and dropped before it is closed.
constexpr auto kLingerTime = std::chrono::seconds(2);
// Scheme handlers and asset reads block on files; they run here, off the network thread.
constexpr std::size_t kFileThreads = 4;

constexpr std::string_view kJson = "application/json; charset=utf-8";
constexpr std::string_view kText = "text/plain; charset=utf-8";

// The network thread's queue as the other threads see it: closed once the loop has ended, after which
// posts are dropped, so a late answer from a long-running task cannot reach freed sockets.
struct Loop {
    std::mutex mutex;
    asio::io_context* io = nullptr;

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

using Response = bhttp::response<bhttp::string_body>;

Response text_response(int status, unsigned version, std::string body, std::string_view type = kText) {
    Response res{static_cast<bhttp::status>(status), version};
    res.set(bhttp::field::content_type, type);
    res.set(bhttp::field::cache_control, "no-store");
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

std::string text(beast::string_view view) { return std::string(view.data(), view.size()); }

std::string status_text(int status) {
    const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
    return std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\n";
}

class Server;

// One WebSocket of the interface: frames queued in order, written one at a time.
class EventSocket : public std::enable_shared_from_this<EventSocket> {
public:
    EventSocket(tcp::socket&& socket, Server& server) : ws_(std::move(socket)), server_(server) {}
    void start(bhttp::request<bhttp::string_body> request);
    void send(std::shared_ptr<const std::string> frame);
    void close();

private:
    void read();
    void write_next();
    void gone();

    websocket::stream<beast::tcp_stream> ws_;
    Server& server_;
    beast::flat_buffer incoming_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    // Counted among the server's sockets from the upgrade request on, so that nothing sent after the
    // client has seen its handshake answer is lost; frames wait in the queue until the handshake is done.
    bool pending_ = false;
    bool open_ = false;
};

// One HTTP connection: requests one after the other, each answered before the next is read.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket&& socket, Server& server) : stream_(std::move(socket)), server_(server) {}
    void start() { read_head(); }
    void close();
    // The answer of a call, on the network thread.
    void answer(const dispatch::Reply& reply);
    void unanswered();
    void respond(Response response, bool keep_alive);

private:
    void read_head();
    void on_head(beast::error_code ec);
    void on_body(beast::error_code ec);
    void refuse(int status);
    void linger_close();
    void drain();
    void serve(bhttp::request<bhttp::string_body> request);
    void call(bhttp::request<bhttp::string_body>& request);
    void dialog_script(bhttp::request<bhttp::string_body>& request);
    void asset(bhttp::request<bhttp::string_body>& request);
    void scheme(bhttp::request<bhttp::string_body>& request);

    beast::tcp_stream stream_;
    Server& server_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::empty_body>> head_;
    std::optional<bhttp::request_parser<bhttp::string_body>> full_;
    Admission admission_;
    unsigned version_ = 11;
    bool keep_alive_ = false;
    bool head_request_ = false;
    std::array<char, 16 * 1024> scratch_{};
    std::uint64_t drained_ = 0;
};

// What answers the call of one connection: at most once, and "unanswered" when the call is dropped.
struct CallSlot {
    std::weak_ptr<Connection> connection;
    std::shared_ptr<Loop> loop;
    std::atomic<bool> answered{false};

    void answer(dispatch::Reply reply) {
        if (answered.exchange(true)) return;
        loop->post([weak = connection, reply = std::move(reply)] {
            if (auto c = weak.lock()) c->answer(reply);
        });
    }
    ~CallSlot() {
        if (answered) return;
        loop->post([weak = connection] {
            if (auto c = weak.lock()) c->unanswered();
        });
    }
};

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

    Expected<std::uint16_t, std::string> listen(std::uint16_t port) {
        beast::error_code ec;
        tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return Unexpected("Vantarel could not listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
        port_ = acceptor_.local_endpoint().port();
        rules_ = http::AdmissionRules{port_, &token_, script_ != nullptr};
        policy_ = http::policy_for_port(application_.content_security_policy, port_);
        return port_;
    }

    int run(std::stop_token stop) {
        {
            std::lock_guard lock(loop_->mutex);
            loop_->io = &io_;
        }
        host_.set_port(port_);
        host_.attach([this, loop = loop_](std::string frame) {
            if (open_sockets_.load() == 0) return false;
            auto shared = std::make_shared<const std::string>(std::move(frame));
            return loop->post([this, shared] { broadcast(shared); });
        });
        // The set-up step runs first on the dispatcher thread; calls queue behind it.
        calls_.post([this] {
            if (application_.setup) application_.setup(host_, dialogs_);
        });
        accept();
        std::stop_callback on_stop(stop, [this] { loop_->post([this] { shut_down(); }); });
        io_.run();
        loop_->close();
        host_.detach();
        // Whatever the two pools still hold finishes before the sockets' loop goes.
        calls_.join();
        files_.join();
        return 0;
    }

    // Accessors for the connections (network thread only).
    const http::AdmissionRules& rules() const { return rules_; }
    std::uint16_t port() const { return port_; }
    const std::string& policy() const { return policy_; }
    ShellApplication& application() { return application_; }
    platform::ScriptedDialogs* script() { return script_.get(); }
    const std::shared_ptr<Loop>& loop() const { return loop_; }
    void on_calls(std::function<void()> job) { calls_.post(std::move(job)); }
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
    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (stopping_ || ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors or memory for a moment: try again shortly rather than stop listening.
                retry_.expires_after(std::chrono::milliseconds(100));
                retry_.async_wait([this](beast::error_code waited) {
                    if (!waited && !stopping_) accept();
                });
                return;
            }
            auto connection = std::make_shared<Connection>(std::move(socket), *this);
            connections_.insert(connection);
            connection->start();
            accept();
        });
    }

    void broadcast(const std::shared_ptr<const std::string>& frame) {
        for (const auto& socket : sockets_) socket->send(frame);
    }

    void shut_down() {
        stopping_ = true;
        beast::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
        auto connections = std::move(connections_);
        for (const auto& c : connections) c->close();
        auto sockets = std::move(sockets_);
        open_sockets_.store(0);
        for (const auto& s : sockets) s->close();
    }

    ShellApplication& application_;
    http::LoopbackHost& host_;
    platform::Dialogs& dialogs_;
    std::shared_ptr<platform::ScriptedDialogs> script_;
    http::AccessToken token_;
    std::shared_ptr<Loop> loop_;
    // Declared before everything that holds sockets on it, so it is destroyed after them.
    asio::io_context io_{1};
    tcp::acceptor acceptor_;
    asio::steady_timer retry_{io_};
    dispatch::TaskPool calls_{1};
    asio::thread_pool files_{kFileThreads};
    http::AdmissionRules rules_;
    std::uint16_t port_ = 0;
    std::string policy_;
    std::set<std::shared_ptr<Connection>> connections_;
    std::set<std::shared_ptr<EventSocket>> sockets_;
    std::atomic<std::size_t> open_sockets_{0};
    bool stopping_ = false;
};

// ---- Connection ----------------------------------------------------------------------------------

void Connection::close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void Connection::read_head() {
    head_.emplace();
    // The size is checked against the limit once the head is known, before any of the body is read.
    head_->body_limit(boost::none);
    full_.reset();
    stream_.expires_after(kReadTimeout);
    bhttp::async_read_header(stream_, buffer_, *head_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
}

void Connection::on_head(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || server_.stopping()) {
        close();
        server_.remove_connection(shared_from_this());
        return;
    }
    if (ec == bhttp::error::header_limit) return refuse(431);
    if (ec) return refuse(400);

    const auto& message = head_->get();
    version_ = message.version();
    auto header = [&](bhttp::field name) -> std::optional<std::string_view> {
        auto it = message.find(name);
        if (it == message.end()) return std::nullopt;
        return std::string_view(it->value().data(), it->value().size());
    };
    auto token = message.find("X-Vantarel-Token");
    http::RequestHead head{
        std::string_view(message.method_string().data(), message.method_string().size()),
        std::string_view(message.target().data(), message.target().size()),
        header(bhttp::field::host),
        header(bhttp::field::origin),
        token == message.end() ? std::nullopt
                               : std::optional<std::string_view>(std::string_view(token->value().data(), token->value().size())),
        header(bhttp::field::cookie),
        websocket::is_upgrade(message),
    };
    admission_ = http::admit(head, server_.rules());
    if (admission_.route == Route::Refused) return refuse(admission_.status);
    if (auto length = head_->content_length(); length && *length > kBodyLimit) return refuse(413);

    full_.emplace(std::move(*head_));
    full_->body_limit(kBodyLimit);
    bhttp::async_read(stream_, buffer_, *full_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
}

void Connection::on_body(beast::error_code ec) {
    if (ec == bhttp::error::body_limit) return refuse(413);
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        server_.stopping()) {
        close();
        server_.remove_connection(shared_from_this());
        return;
    }
    if (ec) return refuse(400);
    serve(full_->release());
}

// A refused request ends its connection: its body, if any, stays unread.
void Connection::refuse(int status) {
    keep_alive_ = false;
    Response res = text_response(status, version_, status_text(status));
    res.keep_alive(false);
    stream_.expires_after(kReadTimeout);
    beast::async_write(stream_, bhttp::message_generator(std::move(res)),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           if (ec) {
                               self->close();
                               self->server_.remove_connection(self);
                               return;
                           }
                           self->linger_close();
                       });
}

// Closing a socket with unread input makes the system reset the connection, and the client may then
// lose the answer it has not read yet. So the sending side closes first, and what the client still
// sends is read and dropped, briefly and up to a bound, until it closes too.
void Connection::linger_close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    drained_ = 0;
    stream_.expires_after(kLingerTime);
    drain();
}

void Connection::drain() {
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->drained_ += n;
        if (ec || self->drained_ > kBodyLimit || self->server_.stopping()) {
            self->close();
            self->server_.remove_connection(self);
            return;
        }
        self->drain();
    });
}

void Connection::respond(Response response, bool keep_alive) {
    response.keep_alive(keep_alive);
    if (head_request_) {
        // The head as a GET would have it, without the body.
        const auto length = response.body().size();
        response.body().clear();
        response.content_length(length);
    }
    stream_.expires_never();
    beast::async_write(stream_, bhttp::message_generator(std::move(response)),
                       [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
                           if (ec || !keep_alive || self->server_.stopping()) {
                               self->close();
                               self->server_.remove_connection(self);
                               return;
                           }
                           self->head_request_ = false;
                           self->read_head();
                       });
}

void Connection::serve(bhttp::request<bhttp::string_body> request) {
    keep_alive_ = request.keep_alive();
    head_request_ = request.method() == bhttp::verb::head;
    switch (admission_.route) {
        case Route::Call: return call(request);
        case Route::DialogScript: return dialog_script(request);
        case Route::Asset: return asset(request);
        case Route::Scheme: return scheme(request);
        case Route::Events: {
            auto socket = std::make_shared<EventSocket>(stream_.release_socket(), server_);
            server_.remove_connection(shared_from_this());
            socket->start(std::move(request));
            return;
        }
        case Route::Refused: return refuse(admission_.status);
    }
}

void Connection::call(bhttp::request<bhttp::string_body>& request) {
    auto slot = std::make_shared<CallSlot>();
    slot->connection = weak_from_this();
    slot->loop = server_.loop();
    dispatch::Invocation invocation;
    invocation.command = admission_.command;
    auto type = request.find(bhttp::field::content_type);
    if (type != request.end() && type->value().starts_with("application/octet-stream")) {
        const std::string& bytes = request.body();
        invocation.body = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } else {
        // A call without arguments may leave the body empty.
        invocation.body = request.body().empty() ? std::string("{}") : std::move(request.body());
    }
    invocation.reply = [slot](dispatch::Reply reply) { slot->answer(std::move(reply)); };
    ShellApplication& application = server_.application();
    server_.on_calls([&application, invocation = std::move(invocation)]() mutable {
        application.invoke(std::move(invocation));
    });
}

void Connection::answer(const dispatch::Reply& reply) {
    std::string body = reply.resolved ? R"({"ok":)" : R"({"err":)";
    body += reply.json;
    body += '}';
    respond(text_response(200, version_, std::move(body), kJson), keep_alive_);
}

void Connection::unanswered() {
    respond(text_response(500, version_, "The call ended without an answer.\n"), keep_alive_);
}

void Connection::dialog_script(bhttp::request<bhttp::string_body>& request) {
    platform::ScriptedDialogs& script = *server_.script();
    if (request.method() == bhttp::verb::get) {
        return respond(text_response(200, version_, http::dialog_script_state(script), kJson), keep_alive_);
    }
    auto appended = http::append_dialog_answers(script, request.body());
    if (!appended) return respond(text_response(400, version_, appended.error() + "\n"), keep_alive_);
    respond(text_response(200, version_, R"({"ok":null})", kJson), keep_alive_);
}

void Connection::asset(bhttp::request<bhttp::string_body>&) {
    server_.on_files([weak = weak_from_this(), loop = server_.loop(), &server = server_, path = admission_.path,
                      set_cookie = admission_.set_cookie, version = version_, keep_alive = keep_alive_] {
        std::optional<Asset> found;
        if (server.application().assets) found = server.application().assets(path);
        Response res;
        if (!found) {
            res = text_response(404, version, status_text(404));
        } else {
            res = Response{bhttp::status::ok, version};
            res.set(bhttp::field::content_type, found->mime_type);
            res.set("Content-Security-Policy", server.policy());
            res.set(bhttp::field::cache_control, "no-store");
            if (set_cookie) res.set(bhttp::field::set_cookie, http::token_cookie(server.port(), server.rules().token->text()));
            res.body().assign(found->bytes.begin(), found->bytes.end());
            res.prepare_payload();
        }
        loop->post([weak, res = std::move(res), keep_alive]() mutable {
            if (auto c = weak.lock()) c->respond(std::move(res), keep_alive);
        });
    });
}

void Connection::scheme(bhttp::request<bhttp::string_body>& request) {
    const std::string_view name = admission_.site == http::Site::Source ? "vantarel-source" : "vantarel-media";
    const SchemeHandler* handler = nullptr;
    for (const auto& [scheme, h] : server_.application().schemes)
        if (scheme == name) handler = &h;
    if (handler == nullptr || !*handler) return respond(text_response(404, version_, status_text(404)), keep_alive_);

    SchemeRequest forwarded;
    forwarded.method = text(request.method_string());
    forwarded.uri = "http://" + std::string(name) + ".localhost:" + std::to_string(server_.port()) + admission_.target;
    for (const auto& field : request) {
        // The access token stays with the host.
        if (beast::iequals(field.name_string(), "X-Vantarel-Token") || field.name() == bhttp::field::cookie) continue;
        forwarded.headers.emplace_back(text(field.name_string()), text(field.value()));
    }
    forwarded.body.assign(request.body().begin(), request.body().end());

    server_.on_files([weak = weak_from_this(), loop = server_.loop(), handler, origin = http::app_origin(server_.port()),
                      forwarded = std::move(forwarded), version = version_, keep_alive = keep_alive_] {
        Response res;
        try {
            SchemeResponse answer = (*handler)(forwarded);
            res = Response{static_cast<bhttp::status>(answer.status), version};
            for (const auto& [key, value] : answer.headers) {
                if (beast::iequals(key, "Access-Control-Allow-Origin")) continue;
                res.insert(key, value);
            }
            // Scheme responses are for the app's own page only.
            res.set(bhttp::field::access_control_allow_origin, origin);
            // One block copy: media answers run to 16 MiB.
            res.body().assign(reinterpret_cast<const char*>(answer.body.data()), answer.body.size());
            res.prepare_payload();
        } catch (const std::exception&) {
            res = text_response(500, version, status_text(500));
        }
        loop->post([weak, res = std::move(res), keep_alive]() mutable {
            if (auto c = weak.lock()) c->respond(std::move(res), keep_alive);
        });
    });
}

// ---- EventSocket ---------------------------------------------------------------------------------

void EventSocket::start(bhttp::request<bhttp::string_body> request) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kSocketMessageLimit);
    if (server_.stopping()) return gone();
    pending_ = true;
    server_.add_socket(shared_from_this());
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec || self->server_.stopping()) return self->gone();
        self->pending_ = false;
        self->open_ = true;
        self->read();
        if (!self->queue_.empty()) self->write_next();
    });
}

void EventSocket::read() {
    ws_.async_read(incoming_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->gone();
        self->incoming_.clear();  // nothing is expected from the page
        self->read();
    });
}

void EventSocket::send(std::shared_ptr<const std::string> frame) {
    if (!open_ && !pending_) return;
    queue_.push_back(std::move(frame));
    if (open_ && queue_.size() == 1) write_next();
}

void EventSocket::write_next() {
    ws_.text(true);
    // The frame in flight stays alive with the handler: a socket that goes away meanwhile (a failed read)
    // empties the queue, and the write must neither read a freed frame nor pop a frame that is gone.
    std::shared_ptr<const std::string> frame = queue_.front();
    ws_.async_write(asio::buffer(*frame), [self = shared_from_this(), frame](beast::error_code ec, std::size_t) {
        if (ec) return self->gone();
        if (!self->open_) return;
        self->queue_.pop_front();
        if (!self->queue_.empty()) self->write_next();
    });
}

void EventSocket::gone() {
    if (open_ || pending_) {
        open_ = false;
        pending_ = false;
        queue_.clear();
        server_.remove_socket(shared_from_this());
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

void EventSocket::close() {
    open_ = false;
    pending_ = false;
    queue_.clear();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

// ---- The shell -----------------------------------------------------------------------------------

class HttpShell final : public Shell {
public:
    explicit HttpShell(HttpShellOptions options) : options_(std::move(options)) {}

    Expected<int, std::string> run(ShellApplication application) override {
        auto token = http::AccessToken::generate();
        if (!token) return Unexpected("Vantarel could not make its access token: " + token.error());
        std::shared_ptr<platform::Dialogs> dialogs = options_.dialog_script;
        if (!dialogs) dialogs = options_.dialogs;
        if (!dialogs) dialogs = std::make_shared<platform::ScriptedDialogs>();

        Server server(application, host_, *dialogs, options_.dialog_script, std::move(token).value());
        auto port = server.listen(options_.port);
        if (!port) return Unexpected(std::move(port).error());
        std::ostream& out = options_.address_output ? *options_.address_output : std::cout;
        out << http::address_line(*port, server.rules().token->text()) << '\n' << std::flush;
        return server.run(options_.stop);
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
