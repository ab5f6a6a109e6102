/*
 * Drives a loopback HTTP and WebSocket host with blocking Boost.Beast and Asio calls, so the
 * calling thread does all the work and no io_context is ever run. The free functions open a
 * connection per call, send either a well-formed request or hand-shaped bytes, and turn what comes
 * back into an Answer, a string or a duration. KeptConnection and EventClient instead hold a State
 * with the stream and its read buffer, which must live together across calls. Connecting throws on
 * failure, while many later steps take an error code and report failure as an empty optional.
 */
#include "http_client.hpp"

#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <future>
#include <thread>

namespace vantarel::shell::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

std::string lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

template <class Message>
Answer answer_of(const Message& res) {
    Answer answer;
    answer.status = static_cast<int>(res.result_int());
    for (const auto& field : res) {
        // A repeated header keeps its last value, since each assignment replaces the one before:
        // two Set-Cookie fields leave one entry. Lookups must use the lower-case name.
        answer.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    }
    answer.body = res.body();
    return answer;
}

}  // namespace

Answer request(std::uint16_t port, const std::string& method, const std::string& target, const Headers& headers,
               const std::string& body) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(loopback(port));
    bhttp::request<bhttp::string_body> req{bhttp::string_to_verb(method), target, 11};
    // Verbs are matched with their case, so "get" or an invented method maps to unknown; its text
    // is then sent exactly as given.
    if (req.method() == bhttp::verb::unknown) req.method_string(method);
    // set replaces a field of the same name, so of duplicates in the list only the last goes out.
    for (const auto& [name, value] : headers) req.set(name, value);
    req.body() = body;
    // An empty POST still announces Content-Length: 0, while a GET without a body announces
    // nothing. Where this runs, it replaces a Content-Length the caller passed.
    if (!body.empty() || method == "POST") req.prepare_payload();
    bhttp::write(stream, req);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    // The parser's default limit would turn a large answer into an error.
    parser.body_limit(boost::none);
    // An answer to HEAD may announce a length with no body behind it; without the skip, the read
    // would wait for bytes that never come.
    if (method == "HEAD") parser.skip(true);
    bhttp::read(stream, buffer, parser);
    beast::error_code ignored;
    // The host may have closed first, so a failure here must not spoil an answer already read.
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return answer_of(parser.get());
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes, bool close_sending) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(loopback(port));
    asio::write(stream, asio::buffer(bytes));
    // Only the sending half ends; the answer can still be read below.
    if (close_sending) stream.socket().shutdown(tcp::socket::shutdown_send);
    std::string out;
    std::array<char, 4096> chunk{};
    beast::error_code ec;
    while (true) {
        std::size_t n = stream.read_some(asio::buffer(chunk), ec);
        // Appended before the error is looked at, so bytes gathered so far are returned whichever
        // error ends the loop.
        out.append(chunk.data(), n);
        if (ec) break;
    }
    return out;
}

std::optional<double> seconds_sending_after_answer(std::uint16_t port, const std::string& bytes,
                                                   std::chrono::seconds wait) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(loopback(port));
    asio::write(socket, asio::buffer(bytes));
    std::array<char, 4096> chunk{};
    beast::error_code ec;
    while (!ec) socket.read_some(asio::buffer(chunk), ec);
    // Only an orderly end of the host's side starts the clock; a reset gives none.
    if (ec != asio::error::eof) return std::nullopt;
    const auto answered = std::chrono::steady_clock::now();
    const std::string more(1024, 'x');
    while (std::chrono::steady_clock::now() - answered < wait) {
        // The system can accept a chunk before the host's refusal comes back, so a closed
        // connection may show only on a later write. With the 50 ms pause, the result is coarse by
        // about that much.
        asio::write(socket, asio::buffer(more), ec);
        if (ec) return std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

Answer oversized_request(std::uint16_t port, const Headers& headers, std::uint64_t declared, std::size_t sent) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(20));
    stream.connect(loopback(port));
    bhttp::request<bhttp::empty_body> req{bhttp::verb::post, "/ipc/count", 11};
    for (const auto& [name, value] : headers) req.set(name, value);
    req.content_length(declared);
    bhttp::request_serializer<bhttp::empty_body> head(req);
    // Only the head goes out here, with the length set by hand. With declared 1000 and sent 10,
    // the host gets ten bytes and still expects 990.
    bhttp::write_header(stream, head);
    asio::write(stream, asio::buffer(std::string(sent, 'x')));
    beast::flat_buffer buffer;
    bhttp::response<bhttp::string_body> res;
    bhttp::read(stream, buffer, res);
    return answer_of(res);
}

struct KeptConnection::State {
    // Declared first because the stream is built on it and must be destroyed before it.
    asio::io_context io;
    beast::tcp_stream stream{io};
    // Kept with the connection, as a read may take in bytes beyond the current answer, which the
    // next read needs.
    beast::flat_buffer buffer;

    void write(const std::string& target, const Headers& headers, const std::string& body) {
        bhttp::request<bhttp::string_body> req{bhttp::verb::post, target, 11};
        for (const auto& [name, value] : headers) req.set(name, value);
        req.body() = body;
        req.prepare_payload();
        bhttp::write(stream, req);
    }
};

KeptConnection::KeptConnection(std::uint16_t port, int receive_buffer) : state_(std::make_unique<State>()) {
    state_->stream.expires_after(std::chrono::seconds(20));
    if (receive_buffer > 0) {
        // Set before connecting, so that the window offered to the host is small from the start.
        tcp::socket& socket = state_->stream.socket();
        // An option can be set only on an open socket; with receive_buffer at zero, connect opens
        // it itself.
        socket.open(tcp::v4());
        socket.set_option(asio::socket_base::receive_buffer_size(receive_buffer));
    }
    state_->stream.connect(loopback(port));
    state_->stream.expires_never();
}

KeptConnection::~KeptConnection() {
    // The error-code form keeps the destructor from throwing, also when post_and_leave has already
    // closed the socket.
    beast::error_code ignored;
    state_->stream.socket().close(ignored);
}

std::optional<Answer> KeptConnection::post(const std::string& target, const Headers& headers, const std::string& body) {
    state_->stream.expires_after(std::chrono::seconds(30));
    beast::error_code ec;
    try {
        // This write reports failure by throwing, unlike the read below; both end as none.
        state_->write(target, headers, body);
    } catch (const boost::system::system_error&) {
        return std::nullopt;
    }
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(boost::none);
    bhttp::read(state_->stream, state_->buffer, parser, ec);
    if (ec) return std::nullopt;
    return answer_of(parser.get());
}

void KeptConnection::post_and_leave(const std::string& target, const Headers& headers, const std::string& body) {
    state_->stream.expires_after(std::chrono::seconds(30));
    state_->write(target, headers, body);
    beast::error_code ignored;
    // After this the object is spent: a later post fails to write and returns none.
    state_->stream.socket().close(ignored);
}

struct EventClient::State {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
};

EventClient::EventClient(std::unique_ptr<State> state) : state_(std::move(state)) {}

EventClient::~EventClient() {
    beast::error_code ignored;
    // Closes the TCP socket directly, so the host sees the connection end without a WebSocket
    // close frame.
    beast::get_lowest_layer(state_->ws).socket().close(ignored);
}

std::pair<int, std::unique_ptr<EventClient>> EventClient::connect(std::uint16_t port, const std::string& target,
                                                                  const Headers& headers) {
    auto state = std::make_unique<State>();
    beast::get_lowest_layer(state->ws).expires_after(std::chrono::seconds(20));
    beast::get_lowest_layer(state->ws).connect(loopback(port));
    std::string host = "127.0.0.1:" + std::to_string(port);
    for (const auto& [name, value] : headers)
        if (lower(name) == "host") host = value;
    // Host is left out here because the handshake takes it as its own argument.
    state->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
        for (const auto& [name, value] : headers)
            if (lower(name) != "host") req.set(name, value);
    }));
    websocket::response_type res;
    beast::error_code ec;
    // Passing res keeps the host's reply, so a refusal with 403 returns 403 and a null client.
    state->ws.handshake(res, host, target, ec);
    if (ec) return {static_cast<int>(res.result_int()), nullptr};
    beast::get_lowest_layer(state->ws).expires_never();
    return {101, std::make_unique<EventClient>(std::move(state))};
}

std::optional<std::string> EventClient::next(std::chrono::milliseconds wait) {
    beast::get_lowest_layer(state_->ws).expires_after(wait);
    beast::error_code ec;
    // read appends to the buffer, so without this a frame would come back joined to the previous
    // one.
    state_->buffer.clear();
    state_->ws.read(state_->buffer, ec);
    if (ec) return std::nullopt;
    return beast::buffers_to_string(state_->buffer.data());
}

bool EventClient::input_waiting() {
    if (state_->buffer.size() > 0) return true;
    // The zero timeout makes poll answer at once, and it takes nothing from the socket.
    pollfd waiting{beast::get_lowest_layer(state_->ws).socket().native_handle(), POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0;
}

}  // namespace vantarel::shell::testing
