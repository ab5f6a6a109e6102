// The loopback host's request admission: the raw bytes of one request go through Beast's parser as the
// connection sets it up (start line, headers, body framing), then through the admission rules (Host,
// Origin, token and route), and a Range header through the media streams' range rules. Whatever is
// admitted must have passed every check on its own terms; a refusal is one of the statuses the host
// answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/http.hpp>

#include "fuzz_check.hpp"
#include "native/local_media.hpp"
#include "shell/http/request_head.hpp"
#include "shell/http/request_policy.hpp"

using namespace vantarel;
namespace bhttp = boost::beast::http;
using shell::http::Route;

namespace {

constexpr std::uint16_t kPort = 4711;
const std::string kToken(64, 'a');

// Feeds the parser as a socket read would: all bytes at hand, again while it takes some, and the end of
// the stream once they run out (an empty stream is no message at all).
template <class Parser>
boost::beast::error_code feed(Parser& parser, std::string_view& bytes, bool head_only) {
    boost::beast::error_code ec;
    for (;;) {
        if (head_only ? parser.is_header_done() : parser.is_done()) return {};
        std::size_t used = 0;
        if (!bytes.empty()) {
            used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
            bytes.remove_prefix(used);
            if (ec && ec != bhttp::error::need_more) return ec;
            ec = {};
        }
        if (used == 0) {
            if (!parser.got_some()) return bhttp::error::end_of_stream;
            parser.put_eof(ec);
            return ec;
        }
    }
}

void check_admission(const shell::http::RequestHead& head, const shell::http::Admission& a) {
    if (a.route == Route::Refused) {
        fuzz::check(a.status == 400 || a.status == 403 || a.status == 404 || a.status == 405,
                    "a refusal with an unexpected status", std::to_string(a.status));
        return;
    }
    fuzz::check(head.host.has_value(), "admitted without a Host header");
    fuzz::check(!head.origin || *head.origin == shell::http::app_origin(kPort), "admitted from a foreign origin",
                *head.origin);
    const bool by_header = head.token && *head.token == kToken;
    const bool by_query = std::string_view(head.target).find("token=" + kToken) != std::string_view::npos;
    const bool by_cookie = head.cookie && std::string_view(*head.cookie).find(kToken) != std::string_view::npos;
    fuzz::check(by_header || by_query || by_cookie, "admitted without the token", head.target);
    switch (a.route) {
    case Route::Call:
        fuzz::check(head.method == "POST" && !a.command.empty(), "a call that is no POST or names no command");
        fuzz::check(by_header, "a call admitted without the token header");
        break;
    case Route::Events: fuzz::check(head.method == "GET" && head.websocket_upgrade, "events without an upgrade"); break;
    case Route::Asset:
        fuzz::check(head.method == "GET" || head.method == "HEAD", "an asset for another method");
        fuzz::check(!a.path.empty() && a.path.front() == '/', "an asset path that is not absolute", a.path);
        break;
    case Route::DialogScript:
    case Route::DropInjection:
    case Route::CloseRequest: fuzz::finding("a test route admitted while it is closed"); break;
    case Route::Scheme:
    case Route::Refused: break;
    }
    // What a scheme handler sees carries no token parameter any more.
    std::string target = a.target;
    fuzz::check(!shell::http::take_query_parameter(target, "token").has_value(), "the token stayed in the target",
                a.target);
}

void check_range(std::uint64_t size, std::optional<std::string_view> header, bool is_get) {
    const auto range = native::resolve_byte_range(size, header, is_get);
    if (!range) return;
    fuzz::check(size > 0 && range->start <= range->end && range->end < size, "a range outside the file");
    if (!range->partial) fuzz::check(range->start == 0 && range->end == size - 1, "a whole answer that is not whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const shell::http::AccessToken token(kToken);
    const shell::http::AdmissionRules rules{kPort, &token, false, false, false};

    bhttp::request_parser<bhttp::empty_body> head_parser;
    head_parser.body_limit(boost::none);
    auto ec = feed(head_parser, bytes, true);
    if (!head_parser.is_header_done()) return 0;  // the connection answers 400 or 431, or keeps reading
    const auto& message = head_parser.get();
    const shell::http::RequestHead head = shell::http::request_head_of(message);
    const shell::http::Admission admission = shell::http::admit(head, rules);
    check_admission(head, admission);

    if (auto it = message.find(bhttp::field::range); it != message.end()) {
        const std::string_view range(it->value().data(), it->value().size());
        for (std::uint64_t file_size : {std::uint64_t{1}, std::uint64_t{1000}, std::uint64_t{1} << 40})
            check_range(file_size, range, message.method() == bhttp::verb::get);
    }

    if (admission.route == Route::Refused) return 0;
    if (auto length = head_parser.content_length(); length && *length > shell::http::kRequestBodyLimit) return 0;
    bhttp::request_parser<bhttp::string_body> full(std::move(head_parser));
    full.body_limit(shell::http::kRequestBodyLimit);
    full.eager(true);
    ec = feed(full, bytes, false);
    if (full.is_done()) {
        const auto& body = full.get().body();
        if (auto length = full.content_length())
            fuzz::check(body.size() == *length, "a body of another length than announced");
        fuzz::check(body.size() <= shell::http::kRequestBodyLimit, "a body over the limit");
    }
    (void)ec;
    return 0;
}
