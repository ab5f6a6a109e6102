#pragma once
// The interface's event WebSocket, opened on a connection whose request asked for the upgrade. Beast's
// WebSocket stream stays in event_socket_stream.hpp and the two files that compile its operations.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace vantarel::shell::http_server {

class Server;

// Counts the socket among the server's from now on and answers the handshake, on the first network thread:
// a socket upgraded on another one moves there first (any network thread).
void open_event_socket(boost::asio::ip::tcp::socket&& socket, Server& server,
                       boost::beast::http::request<boost::beast::http::string_body> request);

}  // namespace vantarel::shell::http_server
