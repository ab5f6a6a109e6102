// The still-image client against a TLS server on the loopback interface with a certificate made for
// the test: it talks only to a server whose certificate is trusted and names the host, and reads the
// answer's head and body as they came.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "commands/posters/saving/tls_still_transport.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::commands {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string pem_of(int (*write)(BIO*, void*), void* object) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get(), object);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// A self-signed certificate for "localhost" and its key, as PEM texts.
struct TestCertificate {
    std::string certificate;
    std::string key;

    TestCertificate() {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
        // The field counts from zero, so 2 means X.509 version 3, the version that allows
        // extensions.
        X509_set_version(x509.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
        // Valid from an hour before now to an hour after, in seconds.
        X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600);
        X509_set_pubkey(x509.get(), pkey.get());
        X509_NAME* name = X509_get_subject_name(x509.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs.
        X509_set_issuer_name(x509.get(), name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x509.get(), x509.get(), nullptr, nullptr, 0);
        // The alternative name is what the client's host check matches against "localhost";
        // CA:TRUE lets the certificate act as its own trust anchor.
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_add_ext(x509.get(), extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers all the fields and extensions set above.
        X509_sign(x509.get(), pkey.get(), EVP_sha256());
        certificate = pem_of([](BIO* b, void* o) { return PEM_write_bio_X509(b, static_cast<X509*>(o)); }, x509.get());
        key = pem_of(
            [](BIO* b, void* o) {
                // Without a cipher the key is written unencrypted, so the server can load it with
                // no password.
                return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(o), nullptr, nullptr, 0, nullptr, nullptr);
            },
            pkey.get());
    }
};

// Serves one connection on 127.0.0.1: the TLS handshake, the request head, then `answer` as it is.
class OneShotServer {
public:
    // Port 0 lets the system pick a free port. The acceptor listens once it is constructed, so a
    // client may connect before the thread reaches accept. The thread starts last, after the
    // certificate and key are loaded.
    OneShotServer(const TestCertificate& certificate, std::string answer)
        : tls_(asio::ssl::context::tls_server), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        tls_.use_certificate_chain(asio::buffer(certificate.certificate));
        tls_.use_private_key(asio::buffer(certificate.key), asio::ssl::context::pem);
        thread_ = std::thread([this, answer = std::move(answer)] {
            boost::system::error_code error;
            asio::ssl::stream<tcp::socket> stream(io_, tls_);
            acceptor_.accept(stream.lowest_layer(), error);
            if (error) return;
            // A client that rejects the certificate makes the handshake fail, and the early return
            // leaves request_ empty.
            stream.handshake(asio::ssl::stream_base::server, error);
            if (error) return;
            std::string head;
            asio::read_until(stream, asio::dynamic_buffer(head), "\r\n\r\n", error);
            request_ = head;
            asio::write(stream, asio::buffer(answer), error);
            // No TLS close: that would wait for the client's, and the client keeps its response open.
            stream.lowest_layer().shutdown(tcp::socket::shutdown_both, error);
        });
    }
    // The thread uses the other members, so it must be joined before they are destroyed;
    // destroying a joinable std::thread would also end the process.
    ~OneShotServer() {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        thread_.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // The request head the server read; call after the exchange.
    std::string request() {
        thread_.join();
        // An empty thread takes the place of the joined one, so that the destructor, or a second
        // call, can join again.
        thread_ = std::thread([] {});
        return request_;
    }

private:
    asio::io_context io_;
    asio::ssl::context tls_;
    tcp::acceptor acceptor_;
    std::string request_;
    std::thread thread_;
};

class TlsStillTransport : public ::testing::Test {
protected:
    TlsStillTransport() {
        std::ofstream(trusted) << certificate.certificate;
    }
    // The variable belongs to the whole process, so it is removed to keep the next test from
    // starting with the certificate trusted.
    ~TlsStillTransport() override { unsetenv("SSL_CERT_FILE"); }

    // Trusts the test certificate alone, as the system's store would trust a real host's.
    void trust_test_certificate() { setenv("SSL_CERT_FILE", trusted.c_str(), 1); }

    StillImageRequest request(std::uint16_t port, std::string host = "localhost") {
        // The address is given beside the name, so a test can send any host name to the loopback
        // server.
        return StillImageRequest{std::move(host), port, "/vi/abc/hqdefault.jpg", {IpAddress::v4(127, 0, 0, 1)}};
    }

    static inline const TestCertificate certificate;
    testing::TempDir dir;
    // Built from dir, which therefore has to be declared before it.
    std::filesystem::path trusted = dir / "trusted.pem";
    // Made before a test body can set SSL_CERT_FILE, so the tests count on the variable being
    // looked up when a request is made.
    std::shared_ptr<StillImageTransport> transport = make_tls_still_image_transport();
};

TEST_F(TlsStillTransport, ReadsTheHeadAndTheBodyOfATrustedHost) {
    trust_test_certificate();
    // A TLS record holds at most 16384 bytes, so 70000 bytes need at least five records and the
    // body cannot arrive in one.
    const std::string body(70000, 'x');
    OneShotServer server(certificate, "HTTP/1.1 200 OK\r\nContent-Type: IMAGE/JPEG; q=1\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const auto response = transport->get(request(server.port()));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status(), 200u);
    EXPECT_EQ(response->content_type(), "IMAGE/JPEG; q=1");
    EXPECT_EQ(response->declared_length(), body.size());
    EXPECT_EQ(response->remote_address(), IpAddress::v4(127, 0, 0, 1));
    std::vector<std::uint8_t> read;
    for (;;) {
        const std::size_t before = read.size();
        // Pieces are appended to read. A successful call that adds nothing marks the end of the
        // body, while a failed one stops the test.
        ASSERT_TRUE(response->read_piece(read, 1 << 20));
        if (read.size() == before) break;
    }
    EXPECT_EQ(std::string(read.begin(), read.end()), body);

    // Asked for only after the body was read, since the join waits until the server has finished
    // writing it.
    const std::string head = server.request();
    EXPECT_EQ(head.rfind("GET /vi/abc/hqdefault.jpg HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Host: localhost\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("User-Agent: Vantarel/0.1.207\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Accept: image/jpeg\r\n"), std::string::npos) << head;
}

TEST_F(TlsStillTransport, ARedirectIsAnsweredAsItCameAndNotFollowed) {
    trust_test_certificate();
    OneShotServer server(certificate,
                         "HTTP/1.1 302 Found\r\nLocation: https://localhost/elsewhere\r\nContent-Length: 0\r\n\r\n");
    const auto response = transport->get(request(server.port()));
    ASSERT_TRUE(response);
    // Getting the 302 itself shows that the Location was not followed; the missing Content-Type
    // gives an empty value below.
    EXPECT_EQ(response->status(), 302u);
    EXPECT_FALSE(response->content_type());
}

TEST_F(TlsStillTransport, AnUntrustedCertificateOrAnotherNameGetsNoRequest) {
    {
        // SSL_CERT_FILE is not set yet, so the self-signed certificate has no trust anchor.
        OneShotServer untrusted(certificate, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        EXPECT_FALSE(transport->get(request(untrusted.port())));
        EXPECT_EQ(untrusted.request(), "");
    }
    trust_test_certificate();
    OneShotServer misnamed(certificate, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // The certificate is trusted by now, so the host name alone causes the refusal.
    EXPECT_FALSE(transport->get(request(misnamed.port(), "images.example.com")));
    EXPECT_EQ(misnamed.request(), "");
}

TEST_F(TlsStillTransport, AClosedPortGetsNoResponse) {
    std::uint16_t port = 0;
    {
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        // Binding to port 0 finds a free port; the acceptor closes at the end of the block, so
        // nothing listens there when the client connects.
        port = acceptor.local_endpoint().port();
    }
    EXPECT_FALSE(transport->get(request(port)));
}

}  // namespace
}  // namespace vantarel::commands
