#pragma once
// An HTTPS server for the client's tests and benchmarks, on 127.0.0.2 (not the loopback address the
// client would ever be steered to by accident). Its certificates are made at start-up from a test
// authority: one valid for the names it is given, one expired, one for another name and one signed by
// itself. Each path answers through a handler that writes the raw answer, so that a test can send
// malformed heads, pause mid-body or close early. Requests and connections are recorded.
//
// Asio and OpenSSL stay in https_test_server.cpp (library vantarel_test_https_server), compiled once
// instead of in every test file that serves a site.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace vantarel::testing {

inline constexpr const char* kTestServerAddress = "127.0.0.2";

enum class ServerCertificate { Valid, Expired, OtherName, SelfSigned };

// The test authority and the server certificates it signs, made once per process.
class TestCertificates {
public:
    // Every name a valid certificate covers; OtherName covers only "other.test".
    static inline const std::vector<std::string> kNames = {"site.test", "a.site.test", "b.site.test", "i.ytimg.com",
                                                           "bench.test"};

    static const TestCertificates& get();

    // The authority's certificate as a file, for the client's trust store.
    std::string ca_file() const { return (folder_.path() / "ca.pem").string(); }

    // The certificate chain and private key, both PEM.
    std::pair<std::string, std::string> server(ServerCertificate kind) const;

private:
    TestCertificates();

    TempDir folder_;
    std::pair<std::string, std::string> valid_, expired_, other_, self_signed_;
};

// One accepted request: its head as read, and the means to answer it.
class ServerExchange {
public:
    // The accepted connection, as https_test_server.cpp keeps it.
    struct Connection;

    ServerExchange(Connection& connection, std::string head) : connection_(connection), head_(std::move(head)) {}

    const std::string& head() const { return head_; }
    // False once the client went away.
    bool write(std::string_view bytes);
    // Waits, unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds time);

private:
    Connection& connection_;
    std::string head_;
};

using ServerHandler = std::function<void(ServerExchange&)>;

// A complete answer with a Content-Length, as most handlers send it.
inline std::string http_answer(int status, std::string_view body, std::string_view headers = "") {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
    out += headers;
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}
inline ServerHandler answer_with(std::string raw) {
    return [raw = std::move(raw)](ServerExchange& exchange) { exchange.write(raw); };
}

class HttpsTestServer {
public:
    explicit HttpsTestServer(ServerCertificate certificate = ServerCertificate::Valid);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    std::uint16_t port() const;
    // "https://host:port" + path.
    std::string url(std::string_view host, std::string_view path = "/") const {
        return "https://" + std::string(host) + ":" + std::to_string(port()) + std::string(path);
    }

    void route(const std::string& target, ServerHandler handler);
    // The heads of the requests read so far.
    std::vector<std::string> requests() const;
    int connections() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vantarel::testing
