/*
 * Fetches one resource over TLS with Boost.Beast, running asynchronous operations one at a time so
 * that callers see plain blocking calls. One call turns a host name into addresses; a second
 * connects to the addresses it is handed, without looking the name up again, and reads as far as
 * the response header. The response object then takes over the connection and hands out the body
 * in pieces, continuing with the same buffer and parser. Failures come back as an empty optional,
 * a null pointer or false.
 */
#include "commands/posters/saving/tls_still_transport.hpp"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <string>
#include <utility>

namespace vantarel::commands {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Stream = beast::ssl_stream<beast::tcp_stream>;

// Covers the whole connect step, so several addresses share these five seconds instead of getting
// five each.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
// Set anew before the handshake, the request, the header and each body read, so it limits a single
// step.
constexpr auto kReadTimeout = std::chrono::seconds(15);
constexpr std::size_t kPieceBytes = 64 * 1024;

IpAddress from_asio(const asio::ip::address& address) {
    if (address.is_v4()) {
        const auto b = address.to_v4().to_bytes();
        return IpAddress::v4(b[0], b[1], b[2], b[3]);
    }
    const auto b = address.to_v6().to_bytes();
    std::array<std::uint8_t, 16> bytes{};
    std::copy(b.begin(), b.end(), bytes.begin());
    return IpAddress::v6(bytes);
}

// An IPv4 address takes only the first four entries of the byte array; IPv6 takes all sixteen.
asio::ip::address to_asio(const IpAddress& address) {
    if (address.family == IpAddress::Family::V4)
        return asio::ip::address_v4(
            asio::ip::address_v4::bytes_type{address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]});
    asio::ip::address_v6::bytes_type bytes{};
    std::copy(address.bytes.begin(), address.bytes.end(), bytes.begin());
    return asio::ip::address_v6(bytes);
}

// Runs one asynchronous step to its end on the client's own context; the stream's expiry bounds it.
template <class Start>
beast::error_code run_step(asio::io_context& io, Start&& start) {
    // Starts out as an error, so a run that ends without calling the handler cannot pass for
    // success.
    beast::error_code result = asio::error::would_block;
    start([&result](beast::error_code error, auto&&...) { result = error; });
    // A context that has run out of work stays stopped and run() would return at once; restarting
    // lets the next step use it.
    io.restart();
    io.run();
    return result;
}

class TlsResponse final : public StillImageResponse {
public:
    TlsResponse(std::unique_ptr<asio::io_context> io, std::unique_ptr<asio::ssl::context> tls,
                std::unique_ptr<Stream> stream, std::unique_ptr<beast::flat_buffer> buffer,
                std::unique_ptr<http::response_parser<http::buffer_body>> parser, std::optional<IpAddress> remote)
        : io_(std::move(io)), tls_(std::move(tls)), stream_(std::move(stream)), buffer_(std::move(buffer)),
          parser_(std::move(parser)), remote_(remote) {}

    // Ends the connection at the TCP level without a TLS closing exchange, so destruction does not
    // wait for the peer; a shutdown error is dropped because the socket is closed anyway.
    ~TlsResponse() override {
        beast::error_code ignored;
        beast::get_lowest_layer(*stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(*stream_).close();
    }

    std::optional<IpAddress> remote_address() const override { return remote_; }
    unsigned status() const override { return parser_->get().result_int(); }
    std::optional<std::uint64_t> declared_length() const override {
        const auto length = parser_->content_length();
        if (!length) return std::nullopt;
        return *length;
    }
    std::optional<std::string> content_type() const override {
        const auto& head = parser_->get();
        const auto field = head.find(http::field::content_type);
        if (field == head.end()) return std::nullopt;
        return std::string(field->value());
    }

    // Appends at most the smaller of limit and 64 KiB to what the vector already holds. False
    // means the read failed, and bytes that arrived before the failure stay appended; a finished
    // body gives true and leaves the vector alone.
    bool read_piece(std::vector<std::uint8_t>& into, std::size_t limit) override {
        if (parser_->is_done()) return true;
        const std::size_t before = into.size();
        const std::size_t room = std::min(limit, kPieceBytes);
        into.resize(before + room);
        auto& body = parser_->get().body();
        body.data = into.data() + before;
        body.size = room;
        beast::get_lowest_layer(*stream_).expires_after(kReadTimeout);
        const auto error = run_step(*io_, [&](auto handler) { http::async_read_some(*stream_, *buffer_, *parser_, handler); });
        // The parser lowers body.size to the space still unused: with 65536 bytes of room and
        // 61440 left over, 4096 were filled, and the vector is cut back to just those.
        const std::size_t filled = room - body.size;
        into.resize(before + filled);
        // A full output buffer is reported as need_buffer; it only means that the next call must
        // supply more room.
        if (error == http::error::need_buffer) return true;
        return !error;
    }

private:
    // Members are destroyed in reverse order, so the stream goes before the TLS and I/O contexts
    // it was built on. Holding them by pointer keeps their addresses fixed when ownership moves
    // here from the transport.
    std::unique_ptr<asio::io_context> io_;
    std::unique_ptr<asio::ssl::context> tls_;
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<beast::flat_buffer> buffer_;
    std::unique_ptr<http::response_parser<http::buffer_body>> parser_;
    std::optional<IpAddress> remote_;
};

class TlsStillImageTransport final : public StillImageTransport {
public:
    // Blocks on a context of its own that ends with the call. The port only completes the lookup,
    // for instance 443 as "443", and is not part of the returned addresses.
    std::optional<std::vector<IpAddress>> resolve(std::string_view host, std::uint16_t port) override {
        asio::io_context io;
        tcp::resolver resolver(io);
        beast::error_code error;
        const auto results = resolver.resolve(std::string(host), std::to_string(port), error);
        if (error) return std::nullopt;
        std::vector<IpAddress> addresses;
        for (const auto& entry : results) addresses.push_back(from_asio(entry.endpoint().address()));
        return addresses;
    }

    // Goes through connect, handshake, request and header in that order; the first failing step
    // returns null, and the local owners then release the connection. The status is not judged
    // here, so a 404 still yields a response.
    std::unique_ptr<StillImageResponse> get(const StillImageRequest& request) override {
        auto io = std::make_unique<asio::io_context>();
        auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
        beast::error_code error;
        tls->set_default_verify_paths(error);
        if (error) return nullptr;
        tls->set_verify_mode(asio::ssl::verify_peer);
        auto stream = std::make_unique<Stream>(*io, *tls);
        // Checks the certificate against the requested host, since the connection itself is made
        // to bare addresses and verify_peer alone would accept a valid certificate for another
        // name.
        stream->set_verify_callback(asio::ssl::host_name_verification(request.host));
        // Sends the host name in the handshake so that a server with several names can choose the
        // matching certificate; it has to be set before the handshake starts.
        if (!SSL_set_tlsext_host_name(stream->native_handle(), request.host.c_str())) return nullptr;

        std::vector<tcp::endpoint> endpoints;
        for (const IpAddress& address : request.addresses) endpoints.emplace_back(to_asio(address), request.port);
        auto& socket_layer = beast::get_lowest_layer(*stream);
        socket_layer.expires_after(kConnectTimeout);
        if (run_step(*io, [&](auto handler) { socket_layer.async_connect(endpoints, handler); })) return nullptr;
        socket_layer.expires_after(kReadTimeout);
        if (run_step(*io, [&](auto handler) { stream->async_handshake(asio::ssl::stream_base::client, handler); }))
            return nullptr;

        http::request<http::empty_body> get{http::verb::get, request.target, 11};
        get.set(http::field::host, request.host);
        get.set(http::field::user_agent, std::string(kStillImageUserAgent));
        get.set(http::field::accept, std::string(kStillImageAccept));
        get.set(http::field::connection, "close");
        socket_layer.expires_after(kReadTimeout);
        if (run_step(*io, [&](auto handler) { http::async_write(*stream, get, handler); })) return nullptr;

        auto buffer = std::make_unique<beast::flat_buffer>();
        auto parser = std::make_unique<http::response_parser<http::buffer_body>>();
        // Set before the header is read, so the parser itself stops with an error on a body over
        // the limit, even when no length was declared.
        parser->body_limit(kMaxStillImageBytes);
        socket_layer.expires_after(kReadTimeout);
        if (run_step(*io, [&](auto handler) { http::async_read_header(*stream, *buffer, *parser, handler); }))
            return nullptr;

        std::optional<IpAddress> remote;
        // Records the peer actually reached; if it cannot be read, the response is still returned
        // with no remote address.
        const auto peer = socket_layer.socket().remote_endpoint(error);
        if (!error) remote = from_asio(peer.address());
        return std::make_unique<TlsResponse>(std::move(io), std::move(tls), std::move(stream), std::move(buffer),
                                             std::move(parser), remote);
    }
};

}  // namespace

std::shared_ptr<StillImageTransport> make_tls_still_image_transport() {
    return std::make_shared<TlsStillImageTransport>();
}

}  // namespace vantarel::commands
