// Registered local media streamed through the loopback host, as a page of the app loads it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "native/local_media.hpp"
#include "running_shell.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::shell::testing {
namespace {

// Bytes of a video file that passes the content check: its signature, then a pattern that shows where
// each byte came from.
std::string video_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
    const std::string head = std::string("\0\0\0\x18", 4) + "ftypisom";
    bytes.replace(0, head.size(), head);
    return bytes;
}

// A connection that reads answers as slowly as its caller wants: a small receive buffer keeps the host
// waiting on it, as a media element that has buffered enough does.
class SlowReader {
public:
    explicit SlowReader(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int buffer = 64 * 1024;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        const timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~SlowReader() { ::close(fd_); }

    void send_get(const std::string& target, const Headers& headers) {
        std::string text = "GET " + target + " HTTP/1.1\r\n";
        for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
        send_raw(text + "\r\n");
    }
    void send_raw(const std::string& text) {
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    }
    // The head of the next answer (up to its blank line); the bytes after it stay for `body`.
    std::string head() {
        for (;;) {
            const std::size_t blank = pending_.find("\r\n\r\n");
            if (blank != std::string::npos) {
                std::string out = pending_.substr(0, blank + 2);
                pending_.erase(0, blank + 4);
                return out;
            }
            if (!receive()) return pending_;
        }
    }
    // Up to `count` body bytes; fewer when the connection ends first.
    std::string body(std::size_t count) {
        while (pending_.size() < count && receive()) {
        }
        std::string out = pending_.substr(0, std::min(count, pending_.size()));
        pending_.erase(0, out.size());
        return out;
    }

private:
    bool receive() {
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        pending_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }
    int fd_ = -1;
    std::string pending_;
};

std::uint64_t content_length(const std::string& head) {
    const std::size_t at = head.find("Content-Length: ");
    return at == std::string::npos ? 0 : std::stoull(head.substr(at + 16));
}

struct Addresses {
    std::string source_base;
    std::string page_origin;
};

class LocalMediaThroughHost : public ::testing::Test {
protected:
    LocalMediaThroughHost() {
        ShellApplication app;
        app.schemes = {{"vantarel-source", [this](const SchemeRequest& r) {
                            std::shared_ptr<native::LocalMediaRegistry> current;
                            {
                                std::lock_guard lock(mutex);
                                current = registry;
                            }
                            return current ? current->serve(r) : native::local_media_error_response(503, std::nullopt);
                        }}};
        app.setup = [this](dispatch::Host& host, platform::Dialogs&) {
            addresses.set_value(Addresses{host.scheme_base("vantarel-source"), host.page_origin()});
        };
        app.invoke = [](dispatch::Invocation) {};
        shell = std::make_unique<RunningShell>(std::move(app));
        const Addresses seen = addresses.get_future().get();
        std::lock_guard lock(mutex);
        registry =
            std::make_shared<native::LocalMediaRegistry>(gate, native::MediaSite{seen.source_base, seen.page_origin});
    }

    Headers media_headers(std::string origin) const {
        Headers h{{"Host", "vantarel-source.localhost:" + std::to_string(shell->port)}};
        if (!origin.empty()) h.emplace_back("Origin", std::move(origin));
        return h;
    }
    // The media address as the page uses it: the registered address with the host's token added.
    std::string target_of(const std::string& media_url) const {
        const std::string prefix = "http://vantarel-source.localhost:" + std::to_string(shell->port);
        EXPECT_TRUE(media_url.starts_with(prefix + "/")) << media_url;
        return media_url.substr(prefix.size()) + "?token=" + shell->token;
    }

    vantarel::testing::TempDir dir;
    std::promise<Addresses> addresses;
    std::shared_ptr<util::LocalAccessGate> gate = util::LocalAccessGate::create();
    std::mutex mutex;
    std::shared_ptr<native::LocalMediaRegistry> registry;
    std::unique_ptr<RunningShell> shell;
};

TEST_F(LocalMediaThroughHost, ARangeOfARegisteredFileReachesTheAppPage) {
    const auto path = dir / "ten.pdf";
    std::ofstream(path, std::ios::binary) << "%PDF-56789";
    auto registration = registry->register_source_media(path, "application/pdf");
    ASSERT_TRUE(registration);

    Headers headers = media_headers(shell->origin());
    headers.emplace_back("Range", "bytes=2-5");
    const Answer partial = request(shell->port, "GET", target_of(registration->media_url), headers);
    EXPECT_EQ(partial.status, 206);
    EXPECT_EQ(partial.body, "DF-5");
    EXPECT_EQ(partial.header("content-range"), "bytes 2-5/10");
    EXPECT_EQ(partial.header("access-control-allow-origin"), shell->origin());

    const Answer whole = request(shell->port, "GET", target_of(registration->media_url), media_headers(""));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "%PDF-56789");

    // Another site's page is refused before the handler, without an allow header.
    const Answer foreign =
        request(shell->port, "GET", target_of(registration->media_url), media_headers("https://elsewhere.test"));
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.header("access-control-allow-origin"), "");

    ASSERT_TRUE(registry->release(registration->media_id));
    EXPECT_EQ(request(shell->port, "GET", target_of(registration->media_url), media_headers("")).status, 404);
}

// HEAD answers the length the GET would send, with an empty body, for the whole file and for a range.
TEST_F(LocalMediaThroughHost, HeadOnARegisteredFileAnswersItsLengthWithoutABody) {
    const auto path = dir / "ten.pdf";
    std::ofstream(path, std::ios::binary) << "%PDF-56789";
    auto registration = registry->register_source_media(path, "application/pdf");
    ASSERT_TRUE(registration);

    const Answer whole = request(shell->port, "HEAD", target_of(registration->media_url), media_headers(""));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-length"), "10");
    EXPECT_EQ(whole.header("content-type"), "application/pdf");
    EXPECT_EQ(whole.body, "");

    Headers ranged = media_headers(shell->origin());
    ranged.emplace_back("Range", "bytes=2-5");
    const Answer partial = request(shell->port, "HEAD", target_of(registration->media_url), ranged);
    EXPECT_EQ(partial.status, 206);
    EXPECT_EQ(partial.header("content-length"), "4");
    EXPECT_EQ(partial.header("content-range"), "bytes 2-5/10");
    EXPECT_EQ(partial.body, "");

    // The connection stays usable after a HEAD: the next GET on it reads exactly its own answer.
    SlowReader reader(shell->port);
    for (const std::string method : {"HEAD", "GET"}) {
        std::string text = method + " " + target_of(registration->media_url) + " HTTP/1.1\r\n";
        for (const auto& [name, value] : media_headers("")) text += name + ": " + value + "\r\n";
        reader.send_raw(text + "\r\n");
    }
    const std::string head_answer = reader.head();
    EXPECT_TRUE(head_answer.starts_with("HTTP/1.1 200")) << head_answer;
    EXPECT_EQ(content_length(head_answer), 10u);
    const std::string get_answer = reader.head();
    EXPECT_TRUE(get_answer.starts_with("HTTP/1.1 200")) << get_answer;
    EXPECT_EQ(reader.body(content_length(get_answer)), "%PDF-56789");
}

// Long answers stream from the file: two ranges of the largest size, one after the other on one
// connection, carry exactly the file's bytes.
TEST_F(LocalMediaThroughHost, ConsecutiveLargeRangesCarryTheFileOnOneConnection) {
    constexpr std::size_t kSize = 20'000'000;
    const std::string bytes = video_bytes(kSize);
    const auto path = dir / "clip.mp4";
    std::ofstream(path, std::ios::binary) << bytes;
    auto registration = registry->register_source_media(path, "video/mp4");
    ASSERT_TRUE(registration);

    SlowReader reader(shell->port);
    std::string received;
    for (const std::string range : {"bytes=0-", "bytes=16777216-"}) {
        Headers headers = media_headers("");
        headers.emplace_back("Range", range);
        reader.send_get(target_of(registration->media_url), headers);
        const std::string head = reader.head();
        ASSERT_TRUE(head.starts_with("HTTP/1.1 206")) << head;
        received += reader.body(content_length(head));
    }
    EXPECT_EQ(received.size(), kSize);
    EXPECT_TRUE(received == bytes);
}

// A file cut while its range streams: the host stops short of the promised length and ends the
// connection (never pads it or leaves the client waiting), and the file's registration is gone.
TEST_F(LocalMediaThroughHost, AFileCutWhileItStreamsEndsTheAnswerEarly) {
    constexpr std::size_t kSize = 20'000'000;
    const auto path = dir / "clip.mp4";
    std::ofstream(path, std::ios::binary) << video_bytes(kSize);
    auto registration = registry->register_source_media(path, "video/mp4");
    ASSERT_TRUE(registration);

    SlowReader reader(shell->port);
    Headers headers = media_headers("");
    headers.emplace_back("Range", "bytes=0-");
    reader.send_get(target_of(registration->media_url), headers);
    const std::string head = reader.head();
    ASSERT_TRUE(head.starts_with("HTTP/1.1 206")) << head;
    ASSERT_EQ(content_length(head), 16'777'216u);
    const std::string first = reader.body(1000);
    EXPECT_EQ(first, video_bytes(1000));

    std::filesystem::resize_file(path, 1'000'000);
    const std::string rest = reader.body(16'777'216);
    EXPECT_LT(first.size() + rest.size(), 16'777'216u);
    EXPECT_EQ(request(shell->port, "GET", target_of(registration->media_url), media_headers("")).status, 404);
}

// A file replaced while its range streams: the answer goes on with the file that was opened, whole and
// unmixed, and the next request sees the replacement.
TEST_F(LocalMediaThroughHost, AFileReplacedWhileItStreamsFinishesWithTheOpenedFile) {
    constexpr std::size_t kSize = 20'000'000;
    const std::string bytes = video_bytes(kSize);
    const auto path = dir / "clip.mp4";
    std::ofstream(path, std::ios::binary) << bytes;
    auto registration = registry->register_source_media(path, "video/mp4");
    ASSERT_TRUE(registration);

    SlowReader reader(shell->port);
    Headers headers = media_headers("");
    headers.emplace_back("Range", "bytes=0-");
    reader.send_get(target_of(registration->media_url), headers);
    const std::string head = reader.head();
    ASSERT_TRUE(head.starts_with("HTTP/1.1 206")) << head;
    const std::string first = reader.body(1000);

    std::ofstream(dir / "other.mp4", std::ios::binary) << video_bytes(5'000'000);
    std::filesystem::rename(dir / "other.mp4", path);
    const std::string received = first + reader.body(16'777'216 - first.size());
    EXPECT_EQ(received.size(), 16'777'216u);
    EXPECT_TRUE(received == bytes.substr(0, 16'777'216));
    EXPECT_EQ(request(shell->port, "GET", target_of(registration->media_url), media_headers("")).status, 404);
}

}  // namespace
}  // namespace vantarel::shell::testing
