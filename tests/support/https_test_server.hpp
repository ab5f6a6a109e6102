#pragma once
// An HTTPS server for the client's tests and benchmarks, on 127.0.0.2 (not the loopback address the
// client would ever be steered to by accident). Its certificates are made at start-up from a test
// authority: one valid for the names it is given, one expired, one for another name and one signed by
// itself. Each path answers through a handler that writes the raw answer, so that a test can send
// malformed heads, pause mid-body or close early. Requests and connections are recorded.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace vantarel::testing {

inline constexpr const char* kTestServerAddress = "127.0.0.2";

namespace https_detail {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

inline std::string pem(int (*write)(BIO*, void*), void* object) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get(), object);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}
inline std::string pem_of(X509* x) {
    return pem([](BIO* b, void* o) { return PEM_write_bio_X509(b, static_cast<X509*>(o)); }, x);
}
inline std::string pem_of(EVP_PKEY* k) {
    return pem(
        [](BIO* b, void* o) {
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(o), nullptr, nullptr, 0, nullptr, nullptr);
        },
        k);
}

inline void add_extension(X509* subject, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, subject, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!extension) throw std::runtime_error("certificate extension");
    X509_add_ext(subject, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `names`, signed by `issuer` (itself when null), valid from `from` to `to` seconds
// around now.
inline Cert make_certificate(EVP_PKEY* key, const std::vector<std::string>& names, X509* issuer, EVP_PKEY* issuer_key,
                             bool authority, long from, long to, long serial) {
    Cert x509(X509_new(), X509_free);
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), to);
    X509_set_pubkey(x509.get(), key);
    const std::string common = names.empty() ? "Vantarel test authority" : names.front();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common.c_str()), -1, -1, 0);
    X509_set_issuer_name(x509.get(), issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(x509.get()));
    X509* signer = issuer ? issuer : x509.get();
    if (authority) {
        add_extension(x509.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(x509.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        std::string alt;
        for (const auto& name : names) alt += (alt.empty() ? "DNS:" : ",DNS:") + name;
        add_extension(x509.get(), signer, NID_subject_alt_name, alt);
        add_extension(x509.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    }
    X509_sign(x509.get(), issuer_key ? issuer_key : key, EVP_sha256());
    return x509;
}

}  // namespace https_detail

enum class ServerCertificate { Valid, Expired, OtherName, SelfSigned };

// The test authority and the server certificates it signs, made once per process.
class TestCertificates {
public:
    // Every name a valid certificate covers; OtherName covers only "other.test".
    static inline const std::vector<std::string> kNames = {"site.test", "a.site.test", "b.site.test", "i.ytimg.com",
                                                           "bench.test"};

    static const TestCertificates& get() {
        static const TestCertificates certificates;
        return certificates;
    }

    // The authority's certificate as a file, for the client's trust store.
    std::string ca_file() const { return (folder_.path() / "ca.pem").string(); }

    std::pair<std::string, std::string> server(ServerCertificate kind) const {
        switch (kind) {
        case ServerCertificate::Valid: return valid_;
        case ServerCertificate::Expired: return expired_;
        case ServerCertificate::OtherName: return other_;
        case ServerCertificate::SelfSigned: return self_signed_;
        }
        return valid_;
    }

private:
    TestCertificates() {
        using namespace https_detail;
        Key ca_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
        Cert ca = make_certificate(ca_key.get(), {}, nullptr, nullptr, true, -86400, 86400, 1);
        std::ofstream(ca_file()) << pem_of(ca.get());
        Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
        const std::string key_pem = pem_of(key.get());
        const auto signed_for = [&](const std::vector<std::string>& names, long from, long to, long serial) {
            return std::pair{
                pem_of(make_certificate(key.get(), names, ca.get(), ca_key.get(), false, from, to, serial).get()),
                key_pem};
        };
        valid_ = signed_for(kNames, -3600, 86400, 2);
        expired_ = signed_for(kNames, -7200, -3600, 3);
        other_ = signed_for({"other.test"}, -3600, 86400, 4);
        self_signed_ = {pem_of(make_certificate(key.get(), kNames, nullptr, nullptr, false, -3600, 86400, 5).get()),
                        key_pem};
    }

    TempDir folder_;
    std::pair<std::string, std::string> valid_, expired_, other_, self_signed_;
};

// One accepted request: its head as read, and the means to answer it.
class ServerExchange {
public:
    ServerExchange(boost::asio::ssl::stream<boost::asio::ip::tcp::socket>& stream, std::string head,
                   const std::atomic<bool>& stopping, std::mutex& mutex, std::condition_variable& wake)
        : stream_(stream), head_(std::move(head)), stopping_(stopping), mutex_(mutex), wake_(wake) {}

    const std::string& head() const { return head_; }
    // False once the client went away.
    bool write(std::string_view bytes) {
        boost::system::error_code error;
        boost::asio::write(stream_, boost::asio::buffer(bytes.data(), bytes.size()), error);
        return !error;
    }
    // Waits, unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, time, [this] { return stopping_.load(); });
    }

private:
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket>& stream_;
    std::string head_;
    const std::atomic<bool>& stopping_;
    std::mutex& mutex_;
    std::condition_variable& wake_;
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
    explicit HttpsTestServer(ServerCertificate certificate = ServerCertificate::Valid)
        : tls_(boost::asio::ssl::context::tls_server),
          acceptor_(io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(kTestServerAddress), 0)) {
        const auto [chain, key] = TestCertificates::get().server(certificate);
        tls_.use_certificate_chain(boost::asio::buffer(chain));
        tls_.use_private_key(boost::asio::buffer(key), boost::asio::ssl::context::pem);
        accepting_ = std::thread([this] { accept_loop(); });
    }
    ~HttpsTestServer() {
        stopping_ = true;
        wake_.notify_all();
        // Wakes the blocking accept with a connection of its own.
        boost::system::error_code ignored;
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket knock(io);
        knock.connect(acceptor_.local_endpoint(), ignored);
        accepting_.join();
        std::vector<std::thread> open;
        {
            std::lock_guard lock(mutex_);
            open.swap(connections_);
        }
        for (auto& thread : open) thread.join();
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // "https://host:port" + path.
    std::string url(std::string_view host, std::string_view path = "/") const {
        return "https://" + std::string(host) + ":" + std::to_string(port()) + std::string(path);
    }

    void route(const std::string& target, ServerHandler handler) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(handler);
    }
    // The heads of the requests read so far.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int connections() const { return accepted_.load(); }

private:
    void accept_loop() {
        for (;;) {
            auto socket = std::make_unique<boost::asio::ip::tcp::socket>(io_);
            boost::system::error_code error;
            acceptor_.accept(*socket, error);
            if (stopping_) return;
            if (error) continue;
            ++accepted_;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(*s)); });
        }
    }

    void serve(boost::asio::ip::tcp::socket socket) {
        boost::system::error_code error;
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(std::move(socket), tls_);
        stream.handshake(boost::asio::ssl::stream_base::server, error);
        if (error) return;
        std::string head;
        const std::size_t length =
            boost::asio::read_until(stream, boost::asio::dynamic_buffer(head), "\r\n\r\n", error);
        if (error) return;
        head.resize(length);
        ServerHandler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
            const auto space = head.find(' ');
            const auto end = head.find(' ', space + 1);
            const auto found = routes_.find(head.substr(space + 1, end - space - 1));
            if (found != routes_.end()) handler = found->second;
        }
        ServerExchange exchange(stream, head, stopping_, mutex_, wake_);
        if (handler)
            handler(exchange);
        else
            exchange.write(http_answer(404, "missing"));
        // No TLS close: it would wait for the client's.
        stream.lowest_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
    }

    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread accepting_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, ServerHandler> routes_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
};

}  // namespace vantarel::testing
