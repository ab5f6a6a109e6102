// The event WebSocket's frames: queued in order, written one at a time; what the page sends is dropped.
#include "shell/http/event_socket_stream.hpp"

#include <utility>

namespace vantarel::shell::http_server {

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
void send_event_frame(EventSocket& socket, std::shared_ptr<const std::string> frame) { socket.send(std::move(frame)); }
void close_event_socket(EventSocket& socket) { socket.close(); }

}  // namespace vantarel::shell::http_server
