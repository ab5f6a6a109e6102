#pragma once
// An HTTP connection of the loopback host, shared by the two files that compile its operations: reading
// and serving requests (connection.cpp) and writing answers (connection_answers.cpp). Beast's reads and
// writes are most of the host's code; apart, neither file is the build's longest step.

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "shell/http/loopback_server.hpp"

namespace vantarel::shell::http_server {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using http::Admission;
using http::Route;

inline constexpr std::uint64_t kBodyLimit = http::kRequestBodyLimit;
// How long an idle connection may take to send its next request.
inline constexpr auto kReadTimeout = std::chrono::seconds(120);
// How long a request head may take from its first bytes on: a client's head comes in one piece, and one
// that trickles in holds a connection for nothing.
inline constexpr auto kHeadTimeout = std::chrono::seconds(10);
// How long a refused connection's remaining input is read and dropped before it is closed.
inline constexpr auto kLingerTime = std::chrono::seconds(2);

inline constexpr std::string_view kJson = "application/json; charset=utf-8";
inline constexpr std::string_view kText = "text/plain; charset=utf-8";

using Response = bhttp::response<bhttp::string_body>;
using Clock = std::chrono::steady_clock;

// An answer whose body the connection streams from a file: the head, then the file piece by piece.
struct FileAnswer {
    bhttp::response<bhttp::empty_body> head;
    std::optional<bhttp::response_serializer<bhttp::empty_body>> serializer;
    std::shared_ptr<const platform::SchemeFileBody> file;
    std::uint64_t sent = 0;
};

// The answer of a call as it goes on the wire: the head with the start of the envelope, the result's
// JSON as the dispatcher gave it (answers run to megabytes: it is not copied), the envelope's end.
struct WireAnswer {
    static constexpr std::string_view kEnd = "}";
    using Pieces = std::array<asio::const_buffer, 3>;

    WireAnswer(dispatch::Reply reply, unsigned version, bool keep_alive);
    Pieces pieces() const { return {asio::buffer(head), asio::buffer(json), asio::buffer(kEnd.data(), kEnd.size())}; }

    std::string head;
    std::string json;
};

// The connection's socket as the threads that answer its calls see it. An answer is written by the
// thread that has it, at once and without waiting, under this lock and only while the socket is open;
// the network thread closes the socket under the same lock. While a call is out, nothing else of the
// connection writes to the socket: the next request may be read meanwhile, but is served only after the
// answer.
struct Outlet {
    // Where a call out on a kept connection stands, for its network thread, which reads the next request
    // while the call is out. The answering thread that writes the whole answer at once marks it written
    // and wakes the network thread only when the next head is already waiting for it.
    enum class Call : std::uint8_t { None, Out, HeadWaiting, Written };

    std::mutex mutex;
    int fd = -1;
    std::atomic<Call> call{Call::None};
    // When the answer was written (Clock's count), from which an idle connection's time runs.
    std::atomic<Clock::rep> written_at{0};

    // Writes as much of `rest` as the socket takes now; the error that stopped it (would_block when the
    // socket is full), none when all of it went.
    beast::error_code send_now(beast::buffers_suffix<WireAnswer::Pieces>& rest) {
        std::lock_guard lock(mutex);
        if (fd < 0) return asio::error::bad_descriptor;
        while (beast::buffer_bytes(rest) > 0) {
            std::array<iovec, std::tuple_size_v<WireAnswer::Pieces>> vectors{};
            std::size_t count = 0;
            for (const asio::const_buffer piece : rest) {
                if (piece.size() == 0) continue;
                vectors[count++] = iovec{const_cast<void*>(piece.data()), piece.size()};
            }
            msghdr message{};
            message.msg_iov = vectors.data();
            message.msg_iovlen = count;
            const ssize_t n = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n >= 0) {
                rest.consume(static_cast<std::size_t>(n));
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return asio::error::would_block;
            } else if (errno != EINTR) {
                return beast::error_code(errno, boost::system::system_category());
            }
        }
        return {};
    }
    void close() {
        std::lock_guard lock(mutex);
        fd = -1;
    }
};

// A short answer the host makes itself.
Response text_response(int status, unsigned version, std::string body, std::string_view type = kText);

// One HTTP connection: requests one after the other, each answered before the next is read.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket&& socket, Server& server, Lane& lane)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          server_(server),
          lane_(lane),
          outlet_(std::make_shared<Outlet>()) {
        outlet_->fd = socket_.native_handle();
    }
    ~Connection() { outlet_->close(); }
    // Answers and event frames go out as they are written, as nginx sends them: with Nagle's rule a short
    // write behind one not yet acknowledged (the rest of a long answer, a second frame) would wait for the
    // client's delayed acknowledgement. File answers cork their pieces themselves.
    void start() {
        beast::error_code ignored;
        socket_.set_option(tcp::no_delay(true), ignored);
        read_head();
    }
    void close();
    // The rest of a call's answer, on the network thread: `rest` is what is still to be written, after
    // the answering thread wrote what the socket took (or stopped with `ec`).
    void finish_answer(std::shared_ptr<WireAnswer> answer, beast::buffers_suffix<WireAnswer::Pieces> rest,
                       beast::error_code ec, bool keep_alive);
    void unanswered();
    // The call's answer is out and the next head, read meanwhile, waited for it.
    void resume_after_call();
    void respond(Response response, bool keep_alive);
    void respond_file(std::shared_ptr<FileAnswer> answer, bool keep_alive);

    // For the bound on kept connections (its lane's thread only): when it was accepted; whether a request
    // that passed the admission rules came in whole on it; whether it waits for a next request of which
    // nothing has come yet.
    Clock::time_point accepted_at() const { return accepted_at_; }
    bool authenticated() const { return authenticated_; }
    bool idle() const {
        return awaiting_bytes_ &&
               (!reading_ahead_ || outlet_->call.load(std::memory_order_acquire) == Outlet::Call::Written);
    }

private:
    void send_file_pieces(const std::shared_ptr<FileAnswer>& answer, bool keep_alive);
    void end_answer(beast::error_code ec, bool keep_alive);
    // True when the head just read may be served now: no call is out, or its answer has been written;
    // otherwise the head waits for the answer, with `ec`.
    bool head_may_go_on(beast::error_code ec);
    // Ends reading ahead once the call is answered: serves the head that waited, if one did.
    void end_read_ahead();
    void read_head();
    // The head's first bytes came (or the wait ended with `ec`): the head is read, within kHeadTimeout.
    void on_readable(beast::error_code ec);
    // The read or refusal that starts now must end within `allowed`; none while a call is out.
    void limit(Clock::duration allowed);
    void unlimit();
    void on_timer(beast::error_code ec);
    void on_head(beast::error_code ec);
    void on_body(beast::error_code ec);
    // Parses the body from what is buffered already; true once the request is whole or failed (`ec`).
    bool body_from_buffer(beast::error_code& ec);
    void refuse(int status);
    void linger_close();
    void drain();
    void serve(bhttp::request<bhttp::string_body> request);
    void call(bhttp::request<bhttp::string_body>& request);
    void dialog_script(bhttp::request<bhttp::string_body>& request);
    void inject_drop(bhttp::request<bhttp::string_body>& request);
    void inject_close_request();
    void asset(bhttp::request<bhttp::string_body>& request);
    void scheme(bhttp::request<bhttp::string_body>& request);

    tcp::socket socket_;
    // The time by which the read or refusal in progress must end (none while a call is out or an answer
    // is written), and the one timer that holds it to that: starting a read only sets the time, and the
    // timer, when it fires, closes the connection or waits again until the time then set.
    Clock::time_point deadline_ = Clock::time_point::max();
    // The time by which the head being read must be whole, however long the connection may stay idle.
    Clock::time_point head_deadline_ = Clock::time_point::max();
    Clock::time_point accepted_at_ = Clock::now();
    bool authenticated_ = false;
    bool awaiting_bytes_ = false;
    asio::steady_timer timer_;
    bool timer_waiting_ = false;
    Server& server_;
    // The network thread this connection lives on.
    Lane& lane_;
    std::shared_ptr<Outlet> outlet_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::empty_body>> head_;
    std::optional<bhttp::request_parser<bhttp::string_body>> full_;
    Admission admission_;
    unsigned version_ = 11;
    bool keep_alive_ = false;
    bool head_request_ = false;
    // Reading the next request while a call is out; the head read meanwhile, with its read's result,
    // waits here for the answer.
    bool reading_ahead_ = false;
    std::optional<beast::error_code> waiting_head_;
    std::array<char, 16 * 1024> scratch_{};
    std::uint64_t drained_ = 0;
};

}  // namespace vantarel::shell::http_server
