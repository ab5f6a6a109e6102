// The address parser: one pass over the input through the states of the URL rules, and the writer of
// the parsed form. The input is worked on as UTF-8 bytes: every decision looks at ASCII only, and every
// non-ASCII byte is percent-encoded or handed to the host rules whole.

#include <array>
#include <string>
#include <string_view>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::url {

namespace {

// A scheme and its default port. An empty port, as for "file", means that no number counts as the
// default.
struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// The comparison is exact, so the scheme must already be in lower case, as the Scheme state leaves
// it.
bool is_special_scheme(std::string_view scheme) {
    for (const SpecialScheme& special : kSpecialSchemes) {
        if (special.name == scheme) return true;
    }
    return false;
}

// Takes an int so that kEnd can be passed as it is; -1 lies outside both ranges.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Only `a` is folded, so `b` has to be given in lower case: "%2E" matches "%2e", but not with the
// arguments swapped.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

bool is_single_dot(std::string_view segment) { return segment == "." || equals_ignoring_case(segment, "%2e"); }

// Escaped dots count as dots, so that "/a/%2e%2e/b" resolves to "/b" just as "/a/../b" does.
bool is_double_dot(std::string_view segment) {
    return segment == ".." || equals_ignoring_case(segment, ".%2e") || equals_ignoring_case(segment, "%2e.") ||
           equals_ignoring_case(segment, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

// Stricter than the test above: stored paths are compared with this one, because the Path state
// has already turned a leading "C|" into "C:".
bool is_normalized_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && text[1] == ':';
}

// The letter counts only when the text ends after it or a delimiter follows: "C|/x" qualifies,
// "C|x" does not.
bool starts_with_windows_drive_letter(std::string_view text) {
    if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
    if (text.size() == 2) return true;
    const char third = text[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go wherever they stand.
std::string preprocess(std::string_view input) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const char c = input[i];
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    // Validity is checked after the removals, because they can join bytes: 0xC3 and 0xA9 separated
    // by a newline become one valid character.
    return util::is_valid_utf8(out) ? out : util::utf8_lossy(out);
}

// Marks the end of input. at() returns bytes as 0 to 255, so no byte, not even NUL, can be
// mistaken for it.
constexpr int kEnd = -1;

}  // namespace

// Holds the state of one parse. step() handles the byte at pointer_ and may move pointer_ back so
// that the next state sees the same byte again. An object serves a single run, because run() moves
// url_ out at the end.
class Parser {
public:
    // The base is borrowed, not copied, so it must outlive the run. Null means that there is none.
    Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    Expected<Url, UrlError> run();

private:
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    int at(std::ptrdiff_t i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= input_.size()) return kEnd;
        // Without the unsigned cast, byte 0xFF would read as -1 where char is signed, and so look
        // like kEnd.
        return static_cast<unsigned char>(input_[static_cast<std::size_t>(i)]);
    }
    int c() const { return at(pointer_); }
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        // At the end of input `next` is one past the size, where substr would throw; the test
        // turns that into an empty view.
        return next <= input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    std::string_view from_pointer() const {
        const auto here = static_cast<std::size_t>(pointer_);
        return here <= input_.size() ? std::string_view(input_).substr(here) : std::string_view();
    }
    bool special() const { return is_special_scheme(url_.scheme_); }
    bool special_backslash() const { return special() && c() == '\\'; }
    // Valid only while path_ holds the segment list; on an opaque path std::get throws.
    std::vector<std::string>& segments() { return std::get<std::vector<std::string>>(url_.path_); }

    // Goes up one folder. A lone drive letter in a file URL stays, so ".." cannot climb above
    // "C:", and an empty path stays empty.
    void shorten_path() {
        auto& path = segments();
        if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
        if (!path.empty()) path.pop_back();
    }

    void copy_base_authority() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
    }

    // '?' opens the query and '#' the fragment; true when `ch` was one of them.
    bool begin_query_or_fragment(int ch) {
        if (ch == '?') {
            url_.query_ = std::string();
            state_ = State::Query;
            return true;
        }
        if (ch == '#') {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
            return true;
        }
        return false;
    }

    Expected<void, UrlError> step();

    std::string input_;
    const Url* base_;
    Url url_;
    State state_ = State::SchemeStart;
    // The piece being collected: scheme, credentials, host, port digits, path segment or raw
    // query, depending on the state. It is emptied before a state hands over, except that
    // SchemeStart passes on the first letter and FileHost a drive letter.
    std::string buffer_;
    // Signed, because stepping back from the first byte leaves it at -1 until run() increments it.
    std::ptrdiff_t pointer_ = 0;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
};

Expected<Url, UrlError> Parser::run() {
    // The bound is inclusive so that the last state also runs on kEnd, where it stores what is
    // still in buffer_. A step that does --pointer_ cancels the increment, and the same position
    // is read again.
    for (; pointer_ <= static_cast<std::ptrdiff_t>(input_.size()); ++pointer_) {
        VANTAREL_TRY(step());
    }
    return std::move(url_);
}

Expected<void, UrlError> Parser::step() {
    const int ch = c();
    switch (state_) {
    case State::SchemeStart:
        if (is_alpha(ch)) {
            buffer_.push_back(to_lower(ch));
            state_ = State::Scheme;
        } else {
            state_ = State::NoScheme;
            --pointer_;
        }
        return {};

    case State::Scheme:
        if (is_alpha(ch) || is_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
            buffer_.push_back(to_lower(ch));
        } else if (ch == ':') {
            url_.scheme_ = std::move(buffer_);
            // A moved-from string has an unspecified value, so it is cleared before the next state
            // appends to it.
            buffer_.clear();
            if (url_.scheme_ == "file") {
                state_ = State::File;
            } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
                state_ = State::SpecialRelativeOrAuthority;
            } else if (special()) {
                state_ = State::SpecialAuthoritySlashes;
            } else if (remaining().starts_with('/')) {
                state_ = State::PathOrAuthority;
                ++pointer_;
            } else {
                // Assigning a string switches path_ to its opaque form, as for "mailto:a@b". From
                // here on segments() must not be called.
                url_.path_ = std::string();
                state_ = State::OpaquePath;
            }
        } else {
            // Not a scheme after all: start again without one.
            buffer_.clear();
            state_ = State::NoScheme;
            // The loop's increment turns -1 into 0, so "page.html" is read again from its first
            // byte.
            pointer_ = -1;
        }
        return {};

    case State::NoScheme:
        // Text without a scheme needs a base, and a base with an opaque path accepts nothing but a
        // fragment.
        if (base_ == nullptr || (base_->has_opaque_path() && ch != '#')) return Unexpected(UrlError::MissingScheme);
        if (base_->has_opaque_path() && ch == '#') {
            url_.scheme_ = base_->scheme_;
            url_.path_ = base_->path_;
            url_.query_ = base_->query_;
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else {
            state_ = base_->scheme_ != "file" ? State::Relative : State::File;
            --pointer_;
        }
        return {};

    case State::SpecialRelativeOrAuthority:
        if (ch == '/' && remaining().starts_with('/')) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
            ++pointer_;
        } else {
            state_ = State::Relative;
            --pointer_;
        }
        return {};

    case State::PathOrAuthority:
        if (ch == '/') {
            state_ = State::Authority;
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return {};

    case State::Relative:
        url_.scheme_ = base_->scheme_;
        if (ch == '/' || special_backslash()) {
            state_ = State::RelativeSlash;
        } else {
            // Everything but the fragment is taken over first, so an empty reference yields the
            // base without its fragment.
            copy_base_authority();
            url_.path_ = base_->path_;
            url_.query_ = base_->query_;
            if (begin_query_or_fragment(ch)) {
            } else if (ch != kEnd) {
                // A new path drops the base's query and last segment: "c" against "/a/b?q" gives
                // "/a/c".
                url_.query_.reset();
                shorten_path();
                state_ = State::Path;
                --pointer_;
            }
        }
        return {};

    case State::RelativeSlash:
        if (special() && (ch == '/' || ch == '\\')) {
            state_ = State::SpecialAuthorityIgnoreSlashes;
        } else if (ch == '/') {
            state_ = State::Authority;
        } else {
            // After a single slash the base's host and port stay, but its path is not copied: "/c"
            // replaces all of it.
            copy_base_authority();
            state_ = State::Path;
            --pointer_;
        }
        return {};

    case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (ch == '/' && remaining().starts_with('/'))
            ++pointer_;
        else
            --pointer_;
        return {};

    case State::SpecialAuthorityIgnoreSlashes:
        if (ch != '/' && ch != '\\') {
            state_ = State::Authority;
            --pointer_;
        }
        return {};

    case State::Authority:
        if (ch == '@') {
            // Another '@' shows that the previous one belonged to the credentials, so it is put
            // back in escaped form: "a@b@host" gives the user name "a%40b".
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            for (unsigned char b : buffer_) {
                // The first ':' separates the user name from the password and is dropped. Later
                // ones are encoded, so "u:p:q" has the password "p%3Aq".
                if (b == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                detail::append_encoded(password_token_seen_ ? url_.password_ : url_.username_, b,
                                       detail::EncodeSet::Userinfo);
            }
            buffer_.clear();
        } else if (ch == kEnd || ch == '/' || ch == '?' || ch == '#' || special_backslash()) {
            if (at_sign_seen_ && buffer_.empty()) return Unexpected(UrlError::HostMissing);
            // What follows the last '@' is read again as host and port. For "h:1/" the buffer
            // holds three bytes, so the pointer goes back four and the increment lands on 'h'.
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::Host;
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        return {};

    case State::Host:
        // Inside brackets, as in "[::1]", a colon belongs to the address and does not start a
        // port.
        if (ch == ':' && !inside_brackets_) {
            if (buffer_.empty()) return Unexpected(UrlError::HostMissing);
            url_.host_ = VANTAREL_TRY(parse_host(buffer_, !special()));
            buffer_.clear();
            state_ = State::Port;
        } else if (ch == kEnd || ch == '/' || ch == '?' || ch == '#' || special_backslash()) {
            --pointer_;
            if (special() && buffer_.empty()) return Unexpected(UrlError::HostMissing);
            url_.host_ = buffer_.empty() ? Host{Host::Empty{}} : VANTAREL_TRY(parse_host(buffer_, !special()));
            buffer_.clear();
            state_ = State::PathStart;
        } else {
            if (ch == '[') inside_brackets_ = true;
            if (ch == ']') inside_brackets_ = false;
            buffer_.push_back(static_cast<char>(ch));
        }
        return {};

    case State::Port:
        if (is_digit(ch)) {
            buffer_.push_back(static_cast<char>(ch));
        } else if (ch == kEnd || ch == '/' || ch == '?' || ch == '#' || special_backslash()) {
            if (!buffer_.empty()) {
                std::uint32_t port = 0;
                for (char d : buffer_) {
                    port = port * 10 + static_cast<std::uint32_t>(d - '0');
                    // Tested after each digit, so the value never exceeds 655359 and cannot
                    // overflow, however long the number is. Leading zeros do no harm.
                    if (port > 65535) return Unexpected(UrlError::PortOutOfRange);
                }
                if (default_port(url_.scheme_) == port)
                    url_.port_.reset();
                else
                    url_.port_ = static_cast<std::uint16_t>(port);
                buffer_.clear();
            }
            state_ = State::PathStart;
            --pointer_;
        } else {
            return Unexpected(UrlError::InvalidPort);
        }
        return {};

    case State::File:
        url_.scheme_ = "file";
        url_.host_ = Host{Host::Empty{}};
        if (ch == '/' || ch == '\\') {
            state_ = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            url_.path_ = base_->path_;
            url_.query_ = base_->query_;
            if (begin_query_or_fragment(ch)) {
            } else if (ch != kEnd) {
                url_.query_.reset();
                if (!starts_with_windows_drive_letter(from_pointer()))
                    shorten_path();
                else
                    segments().clear();
                state_ = State::Path;
                --pointer_;
            }
        } else {
            state_ = State::Path;
            --pointer_;
        }
        return {};

    case State::FileSlash:
        if (ch == '/' || ch == '\\') {
            state_ = State::FileHost;
        } else {
            if (base_ != nullptr && base_->scheme_ == "file") {
                url_.host_ = base_->host_;
                const auto* base_path = std::get_if<std::vector<std::string>>(&base_->path_);
                if (!starts_with_windows_drive_letter(from_pointer()) && base_path != nullptr && !base_path->empty() &&
                    is_normalized_windows_drive_letter(base_path->front())) {
                    segments().push_back(base_path->front());
                }
            }
            state_ = State::Path;
            --pointer_;
        }
        return {};

    case State::FileHost:
        if (ch == kEnd || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
            --pointer_;
            if (is_windows_drive_letter(buffer_)) {
                // "file://C:/": the drive letter starts the path; the buffer carries over.
                state_ = State::Path;
            } else if (buffer_.empty()) {
                url_.host_ = Host{Host::Empty{}};
                state_ = State::PathStart;
            } else {
                Host host = VANTAREL_TRY(parse_host(buffer_, false));
                if (host.serialize() == "localhost") host = Host{Host::Empty{}};
                url_.host_ = std::move(host);
                buffer_.clear();
                state_ = State::PathStart;
            }
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        return {};

    case State::PathStart:
        if (special()) {
            state_ = State::Path;
            if (ch != '/' && ch != '\\') --pointer_;
        } else if (begin_query_or_fragment(ch)) {
        } else if (ch != kEnd) {
            state_ = State::Path;
            if (ch != '/') --pointer_;
        }
        return {};

    case State::Path: {
        const bool slash = ch == '/' || special_backslash();
        if (ch == kEnd || slash || ch == '?' || ch == '#') {
            if (is_double_dot(buffer_)) {
                shorten_path();
                // The empty segment keeps the trailing slash: "/a/b/.." becomes "/a/", not "/a".
                // When a slash follows, the next segment takes care of that.
                if (!slash) segments().emplace_back();
            } else if (is_single_dot(buffer_)) {
                if (!slash) segments().emplace_back();
            } else {
                // Only a first segment can be a drive letter. Writing "C|" as "C:" lets
                // shorten_path recognise it later.
                if (url_.scheme_ == "file" && segments().empty() && is_windows_drive_letter(buffer_)) {
                    buffer_[1] = ':';
                }
                segments().push_back(buffer_);
            }
            buffer_.clear();
            begin_query_or_fragment(ch);
        } else {
            // '%' is not encoded, so "%2e" reaches the dot tests above unchanged.
            detail::append_encoded(buffer_, static_cast<unsigned char>(ch), detail::EncodeSet::Path);
        }
        return {};
    }

    case State::OpaquePath: {
        std::string& path = std::get<std::string>(url_.path_);
        if (begin_query_or_fragment(ch)) {
        } else if (ch == ' ') {
            // A space that a query or fragment follows stays visible as %20.
            const std::string_view rest = remaining();
            path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
        } else if (ch != kEnd) {
            detail::append_encoded(path, static_cast<unsigned char>(ch), detail::EncodeSet::C0Control);
        }
        return {};
    }

    case State::Query:
        if (ch == '#' || ch == kEnd) {
            // The query is collected raw and encoded once it ends. For special schemes an
            // apostrophe becomes "%27"; for others it stays.
            const auto set = special() ? detail::EncodeSet::SpecialQuery : detail::EncodeSet::Query;
            for (unsigned char b : buffer_) detail::append_encoded(*url_.query_, b, set);
            buffer_.clear();
            if (ch == '#') {
                url_.fragment_ = std::string();
                state_ = State::Fragment;
            }
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        return {};

    case State::Fragment:
        if (ch != kEnd) {
            // A further '#' is not in the Fragment set and is copied like other text.
            detail::append_encoded(*url_.fragment_, static_cast<unsigned char>(ch), detail::EncodeSet::Fragment);
        }
        return {};
    }
    return {};
}

Expected<Url, UrlError> parse(std::string_view input, const Url* base) { return Parser(preprocess(input), base).run(); }

// Empty for an unknown scheme and for "file" alike, so an empty result does not tell whether the
// scheme is special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const SpecialScheme& special : kSpecialSchemes) {
        if (special.name == scheme) return special.port;
    }
    return std::nullopt;
}

// A missing host and an empty one both give "" here; href() tells them apart by testing host_
// itself.
std::string Url::host_str() const { return host_ ? host_->serialize() : std::string(); }

// Each segment brings its own leading slash: "a" followed by an empty segment gives "/a/", and an
// empty list gives "".
std::string Url::path() const {
    if (const auto* opaque = std::get_if<std::string>(&path_)) return *opaque;
    std::string out;
    for (const std::string& segment : std::get<std::vector<std::string>>(path_)) {
        out += '/';
        out += segment;
    }
    return out;
}

// Joins the stored parts without encoding them, since the parser did so when it stored them.
std::string Url::href() const {
    std::string out = scheme_;
    out += ':';
    // An empty host still writes "//"; only a missing one leaves it out.
    if (host_) {
        out += "//";
        if (has_credentials()) {
            out += username_;
            if (!password_.empty()) {
                out += ':';
                out += password_;
            }
            out += '@';
        }
        out += host_->serialize();
        if (port_) {
            out += ':';
            out += std::to_string(*port_);
        }
    } else if (const auto* segments = std::get_if<std::vector<std::string>>(&path_);
               segments != nullptr && segments->size() > 1 && segments->front().empty()) {
        // Without it "a:/.//b" would read back with "b" as a host.
        out += "/.";
    }
    out += path();
    if (query_) {
        out += '?';
        out += *query_;
    }
    if (fragment_) {
        out += '#';
        out += *fragment_;
    }
    return out;
}

}  // namespace vantarel::url
