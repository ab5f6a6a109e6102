#pragma once
// The event WebSocket's stream, shared by the two files that compile its operations: the handshake
// (event_socket_handshake.cpp) and the frames (event_socket.cpp). Beast's WebSocket operations are the
// largest code of the host; apart, neither file is the build's longest step.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket.hpp>

#include "shell/http/loopback_server.hpp"

namespace vantarel::shell::http_server {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;

// The interface sends nothing on the event socket; anything larger than this is not from it.
inline constexpr std::size_t kSocketMessageLimit = 64u * 1024;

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

}  // namespace vantarel::shell::http_server
