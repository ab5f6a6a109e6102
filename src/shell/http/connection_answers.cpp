// The connection's answers: the host's own, a call's (written by the thread that has it, the rest here),
// a file's (its head, then the file from the page cache); then the next request or the end.
#include "shell/http/connection_stream.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vantarel::shell::http_server {

namespace {

// The fields of every answer the host makes itself.
template <class Message>
void set_answer_fields(Message& message, std::string_view type) {
    message.set(bhttp::field::content_type, type);
    message.set(bhttp::field::cache_control, "no-store");
}

// The head of a call's answer as Beast writes it.
std::string serialized_call_head(unsigned version, bool keep_alive, std::uint64_t length) {
    bhttp::response<bhttp::empty_body> message{bhttp::status::ok, version};
    set_answer_fields(message, kJson);
    message.content_length(length);
    message.keep_alive(keep_alive);
    bhttp::response_serializer<bhttp::empty_body> serializer(message);
    serializer.split(true);
    std::string head;
    beast::error_code ec;
    while (!ec && !serializer.is_header_done()) {
        serializer.next(ec, [&](beast::error_code&, const auto& buffers) {
            head += beast::buffers_to_string(buffers);
            serializer.consume(beast::buffer_bytes(buffers));
        });
    }
    return head;
}

// The heads of call answers differ only in version, keep-alive and length: Beast writes each kind once,
// and an answer's head is that text with its length put in.
class CallHeads {
public:
    CallHeads() {
        for (unsigned version : {10u, 11u}) {
            for (bool keep_alive : {false, true}) {
                std::string head = serialized_call_head(version, keep_alive, kMarker);
                const std::string marker = std::to_string(kMarker);
                const std::size_t at = head.find(marker);
                Split& split = kinds_[index(version, keep_alive)];
                split.before = head.substr(0, at);
                split.after = head.substr(at + marker.size());
            }
        }
    }
    std::string head(unsigned version, bool keep_alive, std::uint64_t length) const {
        if (version != 10 && version != 11) return serialized_call_head(version, keep_alive, length);
        const Split& split = kinds_[index(version, keep_alive)];
        std::string head;
        head.reserve(split.before.size() + 20 + split.after.size() + 8);
        head += split.before;
        head += std::to_string(length);
        head += split.after;
        return head;
    }

private:
    // A length no answer has and no other part of the head contains.
    static constexpr std::uint64_t kMarker = 9081726354433;
    struct Split {
        std::string before;
        std::string after;
    };
    static std::size_t index(unsigned version, bool keep_alive) { return (version == 11 ? 2 : 0) + keep_alive; }
    std::array<Split, 4> kinds_;
};

const CallHeads& call_heads() {
    static const CallHeads heads;
    return heads;
}

// The head and the file go out corked, as full segments: a head sent alone would leave a short body,
// or the short last piece of a long one, waiting on the client's delayed acknowledgement.
void set_corked(tcp::socket& socket, bool corked) {
    const int value = corked ? 1 : 0;
    (void)::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

}  // namespace

Response text_response(int status, unsigned version, std::string body, std::string_view type) {
    Response res{static_cast<bhttp::status>(status), version};
    set_answer_fields(res, type);
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
}

WireAnswer::WireAnswer(dispatch::Reply reply, unsigned version, bool keep_alive) : json(std::move(reply.json)) {
    const std::string_view start = reply.resolved ? R"({"ok":)" : R"({"err":)";
    head = call_heads().head(version, keep_alive, start.size() + json.size() + kEnd.size());
    head += start;
}

void Connection::respond(Response response, bool keep_alive) {
    response.keep_alive(keep_alive);
    if (head_request_ && !response.body().empty()) {
        // The head as a GET would have it, without the body. (A scheme's HEAD answer comes without one,
        // its length already set.)
        const auto length = response.body().size();
        response.body().clear();
        response.content_length(length);
    }
    unlimit();
    beast::async_write(socket_, bhttp::message_generator(std::move(response)),
                       [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
                           self->end_answer(ec, keep_alive);
                       });
}

void Connection::end_answer(beast::error_code ec, bool keep_alive) {
    if (ec || !keep_alive || server_.stopping()) {
        reading_ahead_ = false;
        close();
        lane_.remove(shared_from_this());
        return;
    }
    head_request_ = false;
    // A call's answer: the next request is being read already.
    if (reading_ahead_) return end_read_ahead();
    read_head();
}

void Connection::respond_file(std::shared_ptr<FileAnswer> answer, bool keep_alive) {
    answer->head.keep_alive(keep_alive);
    unlimit();
    set_corked(socket_, true);
    answer->serializer.emplace(answer->head);
    bhttp::async_write_header(socket_, *answer->serializer,
                              [self = shared_from_this(), answer, keep_alive](beast::error_code ec, std::size_t) {
                                  if (ec) return self->end_answer(ec, keep_alive);
                                  self->send_file_pieces(answer, keep_alive);
                              });
}

void Connection::send_file_pieces(const std::shared_ptr<FileAnswer>& answer, bool keep_alive) {
    tcp::socket& socket = socket_;
    beast::error_code ec;
    socket.native_non_blocking(true, ec);
    const platform::SchemeFileBody& body = *answer->file;
    while (!ec && answer->sent < body.length) {
        if (server_.stopping()) return end_answer(asio::error::operation_aborted, false);
        off_t offset = static_cast<off_t>(body.offset + answer->sent);
        const auto piece =
            static_cast<std::size_t>(std::min(body.length - answer->sent, platform::kSchemeFilePieceBytes));
        const ssize_t n = ::sendfile(socket.native_handle(), body.file.get(), &offset, piece);
        if (n > 0) {
            answer->sent += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            socket.async_wait(tcp::socket::wait_write,
                              [self = shared_from_this(), answer, keep_alive](beast::error_code e) {
                                  if (e) return self->end_answer(e, keep_alive);
                                  self->send_file_pieces(answer, keep_alive);
                              });
            return;
        } else {
            // The file ended before the promised length (it was cut meanwhile) or could not be read: the
            // answer cannot be completed, so the connection ends and the client sees it fail.
            ec = n == 0 ? asio::error::eof : beast::error_code(errno, boost::system::system_category());
        }
    }
    set_corked(socket, false);
    end_answer(ec, keep_alive);
}

void Connection::finish_answer(std::shared_ptr<WireAnswer> answer, beast::buffers_suffix<WireAnswer::Pieces> rest,
                               beast::error_code ec, bool keep_alive) {
    if (ec && ec != asio::error::would_block) return end_answer(ec, keep_alive);
    if (beast::buffer_bytes(rest) == 0) return end_answer({}, keep_alive);
    unlimit();
    asio::async_write(socket_, rest, [self = shared_from_this(), answer, keep_alive](beast::error_code e, std::size_t) {
        self->end_answer(e, keep_alive);
    });
}

void Connection::unanswered() {
    respond(text_response(500, version_, "The call ended without an answer.\n"), keep_alive_);
}

}  // namespace vantarel::shell::http_server
