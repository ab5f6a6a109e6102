#include "shell/http/event_socket.hpp"

#include <unistd.h>

#include <deque>
#include <utility>

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket.hpp>

#include "shell/http/loopback_server.hpp"

namespace vantarel::shell::http_server {

namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;

// The interface sends nothing on the event socket; anything larger than this is not from it.
constexpr std::size_t kSocketMessageLimit = 64u * 1024;

}  // namespace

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

    // On the bare socket: the stream's own timer keeps the handshake and idle limits, so Beast's timed
    // stream (a second timer and composed operation under every read and write) would add only code.
    // Without permessage-deflate, which the host never offers, so its compressor is not compiled in.
    websocket::stream<tcp::socket, false> ws_;
    Server& server_;
    beast::flat_buffer incoming_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    // Counted among the server's sockets from the upgrade request on, so that nothing sent after the
    // client has seen its handshake answer is lost; frames wait in the queue until the handshake is done.
    bool pending_ = false;
    bool open_ = false;
};

void EventSocket::start(bhttp::request<bhttp::string_body> request) {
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
    ws_.next_layer().close(ignored);
}

void EventSocket::close() {
    open_ = false;
    pending_ = false;
    queue_.clear();
    beast::error_code ignored;
    ws_.next_layer().close(ignored);
}
void open_event_socket(tcp::socket&& socket, Server& server, bhttp::request<bhttp::string_body> request) {
    asio::io_context& home = server.event_context();
    if (&asio::query(socket.get_executor(), asio::execution::context) == &home) {
        std::make_shared<EventSocket>(std::move(socket), server)->start(std::move(request));
        return;
    }
    // Upgraded on another network thread: the socket moves to the first one, where every frame is handed
    // to the event sockets in the order it was sent.
    beast::error_code ec;
    tcp::socket moved(home);
    const int fd = socket.release(ec);
    if (ec) return;
    moved.assign(tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        return;
    }
    server.events()->post([&server, moved = std::make_shared<tcp::socket>(std::move(moved)),
                           request = std::make_shared<bhttp::request<bhttp::string_body>>(std::move(request))] {
        std::make_shared<EventSocket>(std::move(*moved), server)->start(std::move(*request));
    });
}
void send_event_frame(EventSocket& socket, std::shared_ptr<const std::string> frame) { socket.send(std::move(frame)); }
void close_event_socket(EventSocket& socket) { socket.close(); }

}  // namespace vantarel::shell::http_server
