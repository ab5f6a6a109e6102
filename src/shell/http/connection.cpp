#include "shell/http/connection_stream.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "shell/http/dialog_script.hpp"
#include "shell/http/drop_injection.hpp"
#include "shell/http/event_socket.hpp"
#include "shell/http/request_head.hpp"

namespace vantarel::shell::http_server {

namespace {

std::string text(beast::string_view view) { return std::string(view.data(), view.size()); }

std::string status_text(int status) {
    const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
    return std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\n";
}

}  // namespace

// What answers the call of one connection: at most once, and "unanswered" when the call is dropped.
// The answering thread writes the answer itself. On a kept connection, whose network thread reads the
// next request meanwhile, an answer the socket took whole needs nothing more of that thread; otherwise it
// writes what the socket did not take at once, then reads the next request or ends the connection.
struct CallSlot {
    std::weak_ptr<Connection> connection;
    std::shared_ptr<Outlet> outlet;
    // The connection's network thread, and the one that hands frames to the event sockets.
    std::shared_ptr<Loop> loop;
    std::shared_ptr<EventLoop> events;
    unsigned version = 11;
    bool keep_alive = false;
    std::atomic<bool> answered{false};
    // The slot whose call the network thread is handing over: an answer given during the hand-over (a
    // command answered at once) is held until the call order's lock is released, then written.
    static inline thread_local CallSlot* handing_over = nullptr;
    std::optional<dispatch::Reply> held;

    void answer(dispatch::Reply reply) {
        if (handing_over == this) {
            held = std::move(reply);
            return;
        }
        if (answered.exchange(true)) return;
        auto wire = std::make_shared<WireAnswer>(std::move(reply), version, keep_alive);
        beast::buffers_suffix<WireAnswer::Pieces> rest(wire->pieces());
        // Frames sent before the answer go out before it: while any is on its way, the whole answer goes
        // to the event sockets' thread first, behind them, and from there to the connection's own.
        const bool frames_ahead = events->frames_on_the_way.load(std::memory_order_acquire) != 0;
        beast::error_code ec;
        if (!frames_ahead) ec = outlet->send_now(rest);
        if (keep_alive && !frames_ahead && !ec && beast::buffer_bytes(rest) == 0) {
            outlet->written_at.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            if (outlet->call.exchange(Outlet::Call::Written, std::memory_order_acq_rel) == Outlet::Call::HeadWaiting) {
                loop->post([weak = connection] {
                    if (auto c = weak.lock()) c->resume_after_call();
                });
            }
            return;
        }
        std::function<void()> finish = [weak = connection, wire, rest, ec, keep_alive = keep_alive] {
            if (auto c = weak.lock()) c->finish_answer(wire, rest, ec, keep_alive);
        };
        if (!frames_ahead || loop == events) {
            loop->post(std::move(finish));
        } else {
            events->post([loop = loop, finish = std::move(finish)]() mutable { loop->post(std::move(finish)); });
        }
    }
    ~CallSlot() {
        if (answered) return;
        loop->post([weak = connection] {
            if (auto c = weak.lock()) c->unanswered();
        });
    }
};

// ---- Connection ----------------------------------------------------------------------------------

void Connection::close() {
    std::lock_guard lock(outlet_->mutex);
    outlet_->fd = -1;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    deadline_ = Clock::time_point::max();
    head_deadline_ = Clock::time_point::max();
    timer_.cancel();
}

void Connection::limit(Clock::duration allowed) {
    deadline_ = Clock::now() + allowed;
    if (timer_waiting_ && timer_.expiry() <= deadline_) return;
    timer_waiting_ = true;
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) { self->on_timer(ec); });
}

void Connection::unlimit() { deadline_ = Clock::time_point::max(); }

void Connection::on_timer(beast::error_code ec) {
    // Cancelled by a close or by an earlier time set meanwhile, whose wait is the one that counts now.
    if (ec == asio::error::operation_aborted) return;
    timer_waiting_ = false;
    if (deadline_ == Clock::time_point::max()) return;
    if (reading_ahead_) {
        // The read started with the call: the connection is idle only from the answer on, and not at all
        // while the client waits for it.
        if (outlet_->call.load(std::memory_order_acquire) == Outlet::Call::Written) {
            deadline_ =
                Clock::time_point(Clock::duration(outlet_->written_at.load(std::memory_order_relaxed))) + kReadTimeout;
        } else {
            deadline_ = Clock::now() + kReadTimeout;
        }
    }
    deadline_ = std::min(deadline_, head_deadline_);
    // Closing ends the read or write in progress, whose handler then removes the connection.
    if (Clock::now() >= deadline_) return close();
    limit(deadline_ - Clock::now());
}

void Connection::read_head() {
    head_.emplace();
    // The size is checked against the limit once the head is known, before any of the body is read.
    head_->body_limit(boost::none);
    full_.reset();
    limit(kReadTimeout);
    if (buffer_.size() > 0) return on_readable({});
    // Idle until the next request's first bytes come; nothing is read meanwhile.
    awaiting_bytes_ = true;
    socket_.async_wait(tcp::socket::wait_read,
                       [self = shared_from_this()](beast::error_code ec) { self->on_readable(ec); });
}

void Connection::on_readable(beast::error_code ec) {
    awaiting_bytes_ = false;
    if (ec) return on_head(ec);
    head_deadline_ = Clock::now() + kHeadTimeout;
    limit(std::min<Clock::duration>(kHeadTimeout, deadline_ - Clock::now()));
    bhttp::async_read_header(socket_, buffer_, *head_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
}

bool Connection::head_may_go_on(beast::error_code ec) {
    if (!reading_ahead_) return true;
    auto out = Outlet::Call::Out;
    if (outlet_->call.compare_exchange_strong(out, Outlet::Call::HeadWaiting, std::memory_order_acq_rel)) {
        waiting_head_ = ec;
        return false;
    }
    reading_ahead_ = false;  // the answer was written
    outlet_->call.store(Outlet::Call::None, std::memory_order_relaxed);
    return true;
}

void Connection::end_read_ahead() {
    reading_ahead_ = false;
    outlet_->call.store(Outlet::Call::None, std::memory_order_relaxed);
    if (waiting_head_) {
        const beast::error_code ec = *waiting_head_;
        waiting_head_.reset();
        return on_head(ec);
    }
    // The read goes on; the connection's idle time runs from the answer.
    limit(kReadTimeout);
}

void Connection::resume_after_call() { end_read_ahead(); }

void Connection::on_head(beast::error_code ec) {
    head_deadline_ = Clock::time_point::max();
    // Nothing of the next request, not even its refusal, goes out before the call's answer.
    if (!head_may_go_on(ec)) return;
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || server_.stopping()) {
        close();
        lane_.remove(shared_from_this());
        return;
    }
    if (ec == bhttp::error::header_limit) return refuse(431);
    if (ec) return refuse(400);

    const auto& message = head_->get();
    version_ = message.version();
    const http::RequestHead head = http::request_head_of(message);
    admission_ = http::admit(head, server_.rules());
    if (admission_.route == Route::Refused) return refuse(admission_.status);
    if (auto length = head_->content_length(); length && *length > kBodyLimit) return refuse(413);

    full_.emplace(std::move(*head_));
    full_->body_limit(kBodyLimit);
    // A call's small body usually came in with its head: it is taken from the buffer here, without
    // another turn of the loop.
    if (beast::error_code parsed; body_from_buffer(parsed)) return on_body(parsed);
    bhttp::async_read(socket_, buffer_, *full_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
}

bool Connection::body_from_buffer(beast::error_code& ec) {
    full_->eager(true);
    while (!full_->is_done() && buffer_.size() > 0) {
        const std::size_t used = full_->put(buffer_.data(), ec);
        buffer_.consume(used);
        if (ec == bhttp::error::need_more) {
            ec = {};
            return false;
        }
        if (ec) return true;
        if (used == 0) return false;
    }
    return full_->is_done();
}

void Connection::on_body(beast::error_code ec) {
    if (ec == bhttp::error::body_limit) return refuse(413);
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        server_.stopping()) {
        close();
        lane_.remove(shared_from_this());
        return;
    }
    if (ec) return refuse(400);
    unlimit();
    serve(full_->release());
}

// A refused request ends its connection: its body, if any, stays unread.
void Connection::refuse(int status) {
    keep_alive_ = false;
    Response res = text_response(status, version_, status_text(status));
    res.keep_alive(false);
    limit(kReadTimeout);
    beast::async_write(socket_, bhttp::message_generator(std::move(res)),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           if (ec) {
                               self->close();
                               self->lane_.remove(self);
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
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    drained_ = 0;
    limit(kLingerTime);
    drain();
}

void Connection::drain() {
    socket_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->drained_ += n;
        if (ec || self->drained_ > kBodyLimit || self->server_.stopping()) {
            self->close();
            self->lane_.remove(self);
            return;
        }
        self->drain();
    });
}

// After an answer: the next request, or the end of the connection.
// The file goes from the page cache to the socket (sendfile), at most one piece per call, for as long
// as the socket takes it; then the connection waits until it can write again.
void Connection::serve(bhttp::request<bhttp::string_body> request) {
    authenticated_ = true;
    keep_alive_ = request.keep_alive();
    head_request_ = request.method() == bhttp::verb::head;
    switch (admission_.route) {
    case Route::Call: return call(request);
    case Route::DialogScript: return dialog_script(request);
    case Route::DropInjection: return inject_drop(request);
    case Route::CloseRequest: return inject_close_request();
    case Route::Asset: return asset(request);
    case Route::Scheme: return scheme(request);
    case Route::Events: {
        outlet_->close();
        unlimit();
        timer_.cancel();
        tcp::socket socket = std::move(socket_);
        lane_.remove(shared_from_this());
        open_event_socket(std::move(socket), server_, std::move(request));
        return;
    }
    case Route::Refused: return refuse(admission_.status);
    }
}

void Connection::call(bhttp::request<bhttp::string_body>& request) {
    auto slot = std::make_shared<CallSlot>();
    slot->connection = weak_from_this();
    slot->outlet = outlet_;
    slot->loop = lane_.loop;
    slot->events = server_.events();
    slot->version = version_;
    slot->keep_alive = keep_alive_;
    dispatch::Invocation invocation;
    invocation.command = std::move(admission_.command);
    auto type = request.find(bhttp::field::content_type);
    if (type != request.end() && type->value().starts_with("application/octet-stream")) {
        const std::string& bytes = request.body();
        invocation.body = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } else {
        // A call without arguments may leave the body empty.
        invocation.body = request.body().empty() ? std::string("{}") : std::move(request.body());
    }
    invocation.reply = [slot](dispatch::Reply reply) { slot->answer(std::move(reply)); };
    // A kept connection reads its next request while the call is out, so that an answer the socket takes
    // at once needs no turn of this thread; the read then waits for the client, as between calls.
    if (keep_alive_) outlet_->call.store(Outlet::Call::Out, std::memory_order_relaxed);
    CallSlot::handing_over = slot.get();
    server_.take_call(std::move(invocation));
    CallSlot::handing_over = nullptr;
    if (slot->held) slot->answer(*std::exchange(slot->held, std::nullopt));
    if (keep_alive_) {
        // An answer written already leaves nothing to read ahead for.
        auto written = Outlet::Call::Written;
        if (outlet_->call.compare_exchange_strong(written, Outlet::Call::None, std::memory_order_acq_rel)) {
            read_head();
            return;
        }
        reading_ahead_ = true;
        read_head();
    }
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

// Queued behind every call already received, on the thread that runs calls, as a drop reaches the
// desktop window's main thread.
void Connection::inject_drop(bhttp::request<bhttp::string_body>& request) {
    auto drop = http::read_injected_drop(request.body());
    if (!drop) return respond(text_response(400, version_, drop.error() + "\n"), keep_alive_);
    server_.on_calls([injector = server_.drop_injector(), drop = std::move(*drop)]() mutable {
        injector(std::move(drop.paths), drop.client_x, drop.client_y);
    });
    respond(text_response(200, version_, R"({"ok":null})", kJson), keep_alive_);
}

// Sent to the page as the desktop window sends a user's close request; the page may not be listening.
void Connection::inject_close_request() {
    server_.request_window_close();
    respond(text_response(200, version_, R"({"ok":null})", kJson), keep_alive_);
}

void Connection::asset(bhttp::request<bhttp::string_body>&) {
    server_.on_files([weak = weak_from_this(), loop = lane_.loop, &server = server_, path = admission_.path,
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
            if (set_cookie)
                res.set(bhttp::field::set_cookie, http::token_cookie(server.port(), server.rules().token->text()));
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

    server_.on_files([weak = weak_from_this(), loop = lane_.loop, handler, origin = http::app_origin(server_.port()),
                      forwarded = std::move(forwarded), version = version_, keep_alive = keep_alive_] {
        Response res;
        try {
            SchemeResponse answer = (*handler)(forwarded);
            if (answer.file) {
                auto streamed = std::make_shared<FileAnswer>();
                streamed->head = bhttp::response<bhttp::empty_body>{static_cast<bhttp::status>(answer.status), version};
                for (const auto& [key, value] : answer.headers) {
                    if (beast::iequals(key, "Access-Control-Allow-Origin") || beast::iequals(key, "Content-Length"))
                        continue;
                    streamed->head.insert(key, value);
                }
                streamed->head.set(bhttp::field::access_control_allow_origin, origin);
                streamed->head.content_length(answer.file->length);
                streamed->file = std::move(answer.file);
                loop->post([weak, streamed = std::move(streamed), keep_alive]() mutable {
                    if (auto c = weak.lock()) c->respond_file(std::move(streamed), keep_alive);
                });
                return;
            }
            res = Response{static_cast<bhttp::status>(answer.status), version};
            std::optional<std::string> declared_length;
            for (const auto& [key, value] : answer.headers) {
                if (beast::iequals(key, "Access-Control-Allow-Origin")) continue;
                if (beast::iequals(key, "Content-Length")) {
                    declared_length = value;
                    continue;
                }
                res.insert(key, value);
            }
            // Scheme responses are for the app's own page only.
            res.set(bhttp::field::access_control_allow_origin, origin);
            // One block copy: media answers run to 16 MiB.
            res.body().assign(reinterpret_cast<const char*>(answer.body.data()), answer.body.size());
            res.prepare_payload();
            // A HEAD answer has no body and names the length the GET would send, as the handler says it.
            if (forwarded.method == "HEAD" && answer.body.empty() && declared_length)
                res.set(bhttp::field::content_length, *declared_length);
        } catch (const std::exception&) {
            res = text_response(500, version, status_text(500));
        }
        loop->post([weak, res = std::move(res), keep_alive]() mutable {
            if (auto c = weak.lock()) c->respond(std::move(res), keep_alive);
        });
    });
}

std::shared_ptr<Connection> make_connection(tcp::socket&& socket, Server& server, Lane& lane) {
    return std::make_shared<Connection>(std::move(socket), server, lane);
}
void start_connection(Connection& connection) { connection.start(); }

bool keep_within_bound(Lane& lane, const std::shared_ptr<Connection>& newest) {
    if (lane.connections.size() <= lane.max_connections) return true;
    // The oldest that has not completed an authenticated request (a flood's, a slow head, a refused
    // one lingering), else the oldest waiting idle for a next request; the page's calls keep theirs.
    auto oldest = [&](auto&& eligible) {
        std::shared_ptr<Connection> found;
        for (const auto& c : lane.connections)
            if (c != newest && eligible(*c) && (!found || c->accepted_at() < found->accepted_at())) found = c;
        return found;
    };
    std::shared_ptr<Connection> victim = oldest([](const Connection& c) { return !c.authenticated(); });
    if (!victim) victim = oldest([](const Connection& c) { return c.idle(); });
    // Every other connection is busy with a call or an answer: the new one goes.
    if (!victim) return false;
    victim->close();
    lane.remove(victim);
    return true;
}
void close_connection(Connection& connection) { connection.close(); }

}  // namespace vantarel::shell::http_server
