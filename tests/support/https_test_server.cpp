// The HTTPS test server of https_test_server.hpp: the certificates, made with OpenSSL, and one thread per
// connection over Asio's TLS stream.

#include "support/https_test_server.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
// Asio compiles its own code once (vantarel_boost); its TLS part, which only this server uses, here.
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vantarel::testing {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Runs an OpenSSL PEM writer against a memory BIO. The data pointer belongs to the BIO, so the
// text is copied into the returned string before the BIO is freed.
std::string pem(int (*write)(BIO*, void*), void* object) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get(), object);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}
std::string pem_of(X509* x) {
    return pem([](BIO* b, void* o) { return PEM_write_bio_X509(b, static_cast<X509*>(o)); }, x);
}
std::string pem_of(EVP_PKEY* k) {
    return pem(
        [](BIO* b, void* o) {
            // No cipher is given, so the key is written unencrypted and the TLS context can load
            // it without a password.
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(o), nullptr, nullptr, 0, nullptr, nullptr);
        },
        k);
}

// The context supplies the issuer and subject for extension values that refer to them.
// X509_add_ext stores a copy, which is why the extension is freed here; position -1 appends it.
void add_extension(X509* subject, X509* issuer, int nid, const std::string& value) {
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
Cert make_certificate(EVP_PKEY* key, const std::vector<std::string>& names, X509* issuer, EVP_PKEY* issuer_key,
                      bool authority, long from, long to, long serial) {
    Cert x509(X509_new(), X509_free);
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), serial);
    // Both limits are offsets in seconds from now: -3600 is an hour ago, 86400 a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), from);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), to);
    X509_set_pubkey(x509.get(), key);
    const std::string common = names.empty() ? "Vantarel test authority" : names.front();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x509.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common.c_str()), -1, -1, 0);
    // The subject name must be complete by now, because a self-signed certificate copies it as its
    // issuer name.
    X509_set_issuer_name(x509.get(), issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(x509.get()));
    X509* signer = issuer ? issuer : x509.get();
    if (authority) {
        add_extension(x509.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(x509.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        std::string alt;
        // Joins the names with commas, so a.test and b.test become "DNS:a.test,DNS:b.test".
        for (const auto& name : names) alt += (alt.empty() ? "DNS:" : ",DNS:") + name;
        add_extension(x509.get(), signer, NID_subject_alt_name, alt);
        add_extension(x509.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    }
    // Signing comes last because the signature covers every field and extension set above. Without
    // an issuer key the certificate's own key signs, so issuer and issuer_key must be given
    // together or both be null.
    X509_sign(x509.get(), issuer_key ? issuer_key : key, EVP_sha256());
    return x509;
}

}  // namespace

const TestCertificates& TestCertificates::get() {
    // Built on first use and kept for the process, with initialization that concurrent callers
    // wait for. Servers and clients thus share one authority; a second one would not match the
    // file clients trust.
    static const TestCertificates certificates;
    return certificates;
}

std::pair<std::string, std::string> TestCertificates::server(ServerCertificate kind) const {
    switch (kind) {
    case ServerCertificate::Valid: return valid_;
    case ServerCertificate::Expired: return expired_;
    case ServerCertificate::OtherName: return other_;
    case ServerCertificate::SelfSigned: return self_signed_;
    }
    return valid_;
}

TestCertificates::TestCertificates() {
    Key ca_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Cert ca = make_certificate(ca_key.get(), {}, nullptr, nullptr, true, -86400, 86400, 1);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // get() returns. Only the certificate is written; the authority's key is freed when the
    // constructor ends.
    std::ofstream(ca_file()) << pem_of(ca.get());
    // All four server certificates share this key, so they differ only in names, dates, serial and
    // signer.
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::string key_pem = pem_of(key.get());
    const auto signed_for = [&](const std::vector<std::string>& names, long from, long to, long serial) {
        return std::pair{
            pem_of(make_certificate(key.get(), names, ca.get(), ca_key.get(), false, from, to, serial).get()), key_pem};
    };
    valid_ = signed_for(kNames, -3600, 86400, 2);
    // Valid from two hours ago until one hour ago. Names and signer match the valid certificate,
    // so the dates alone make a client refuse it.
    expired_ = signed_for(kNames, -7200, -3600, 3);
    other_ = signed_for({"other.test"}, -3600, 86400, 4);
    // Names and dates are as in the valid one, but it is signed with its own key, so no chain
    // leads to the test authority.
    self_signed_ = {pem_of(make_certificate(key.get(), kNames, nullptr, nullptr, false, -3600, 86400, 5).get()),
                    key_pem};
}

using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

// Borrows everything: the stream lives on the stack of serve, the rest in the server's State. An
// exchange must therefore not be kept after its handler returns.
struct ServerExchange::Connection {
    TlsStream& stream;
    const std::atomic<bool>& stopping;
    std::mutex& mutex;
    std::condition_variable& wake;
};

// Returns false instead of throwing when the connection is gone, so a handler sending in pieces
// can stop early.
bool ServerExchange::write(std::string_view bytes) {
    boost::system::error_code error;
    boost::asio::write(connection_.stream, boost::asio::buffer(bytes.data(), bytes.size()), error);
    return !error;
}

bool ServerExchange::pause(std::chrono::milliseconds time) {
    std::unique_lock lock(connection_.mutex);
    // The wait yields true once the server is stopping, hence the negation: true means the full
    // time passed, false that the handler should finish. The destructor joins this thread, so a
    // handler that ignores false delays it.
    return !connection_.wake.wait_for(lock, time, [this] { return connection_.stopping.load(); });
}

struct HttpsTestServer::State {
    explicit State(ServerCertificate certificate)
        : tls(boost::asio::ssl::context::tls_server),
          acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(kTestServerAddress), 0)) {
        // The acceptor was bound to port 0, so the system picked a free port, which port() reads
        // back.
        const auto [chain, key] = TestCertificates::get().server(certificate);
        tls.use_certificate_chain(boost::asio::buffer(chain));
        tls.use_private_key(boost::asio::buffer(key), boost::asio::ssl::context::pem);
    }

    void accept_loop() {
        for (;;) {
            auto socket = std::make_unique<boost::asio::ip::tcp::socket>(io);
            boost::system::error_code error;
            acceptor.accept(*socket, error);
            // Tested right after accept returns, so the destructor's own connection ends the loop
            // without being counted or served.
            if (stopping) return;
            if (error) continue;
            // Counted before the TLS handshake, so a client that refuses the certificate still
            // adds one here though it leaves no request.
            ++accepted;
            std::lock_guard lock(mutex);
            // The thread is stored under the lock and joined only in the destructor, so finished
            // ones stay in the list until then.
            connections.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(*s)); });
        }
    }

    void serve(boost::asio::ip::tcp::socket socket) {
        boost::system::error_code error;
        TlsStream stream(std::move(socket), tls);
        stream.handshake(boost::asio::ssl::stream_base::server, error);
        // A client that rejects the certificate usually ends here, before anything is recorded.
        if (error) return;
        std::string head;
        const std::size_t length =
            boost::asio::read_until(stream, boost::asio::dynamic_buffer(head), "\r\n\r\n", error);
        if (error) return;
        // read_until may take in bytes past the blank line; length ends just after it, so this
        // leaves only the request head.
        head.resize(length);
        ServerHandler handler;
        {
            // The handler is copied out and the lock released before it runs, because pause locks
            // this same mutex and other connections need it meanwhile.
            std::lock_guard lock(mutex);
            requests.push_back(head);
            const auto space = head.find(' ');
            const auto end = head.find(' ', space + 1);
            // Takes the text between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and
            // 6, giving "/a". The match is exact, including any query string.
            const auto found = routes.find(head.substr(space + 1, end - space - 1));
            if (found != routes.end()) handler = found->second;
        }
        ServerExchange::Connection connection{stream, stopping, mutex, wake};
        ServerExchange exchange(connection, head);
        if (handler)
            handler(exchange);
        else
            exchange.write(http_answer(404, "missing"));
        // No TLS close: it would wait for the client's.
        stream.lowest_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
    }

    // Declared before the acceptor, which is constructed from it and must be destroyed first.
    boost::asio::io_context io;
    boost::asio::ssl::context tls;
    boost::asio::ip::tcp::acceptor acceptor;
    std::thread accepting;
    // Atomic because the accept loop reads it without the mutex.
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, ServerHandler> routes;
    std::vector<std::string> requests;
    std::vector<std::thread> connections;
};

HttpsTestServer::HttpsTestServer(ServerCertificate certificate) : state_(std::make_unique<State>(certificate)) {
    // Started only once State is fully built. The thread holds a plain pointer to it, which stays
    // good because the destructor joins the thread before State is freed.
    state_->accepting = std::thread([state = state_.get()] { state->accept_loop(); });
}

HttpsTestServer::~HttpsTestServer() {
    State& s = *state_;
    // Must be set before the wake-up and the connection below; otherwise the threads they wake
    // would see no reason to stop and go on waiting.
    s.stopping = true;
    s.wake.notify_all();
    // Wakes the blocking accept with a connection of its own.
    boost::system::error_code ignored;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket knock(io);
    knock.connect(s.acceptor.local_endpoint(), ignored);
    // Joined before the connection list is taken, so no thread can be added to it afterwards.
    s.accepting.join();
    std::vector<std::thread> open;
    {
        std::lock_guard lock(s.mutex);
        // The threads are moved out and joined without the lock, since serve and pause need the
        // mutex to finish.
        open.swap(s.connections);
    }
    for (auto& thread : open) thread.join();
}

std::uint16_t HttpsTestServer::port() const { return state_->acceptor.local_endpoint().port(); }

void HttpsTestServer::route(const std::string& target, ServerHandler handler) {
    std::lock_guard lock(state_->mutex);
    // Routes can be set or replaced while the server runs; a request that already has its handler
    // keeps the old one.
    state_->routes[target] = std::move(handler);
}

std::vector<std::string> HttpsTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Counts every connection accepted so far, closed ones included, not those open now.
int HttpsTestServer::connections() const { return state_->accepted.load(); }

}  // namespace vantarel::testing
