// The event WebSocket's handshake, and the move of a socket upgraded on another network thread to the
// first one.
#include "shell/http/event_socket.hpp"

#include <unistd.h>

#include <utility>

#include "shell/http/event_socket_stream.hpp"

namespace vantarel::shell::http_server {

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

}  // namespace vantarel::shell::http_server
