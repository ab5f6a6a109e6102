#pragma once
// A small blocking client for the loopback host's tests: plain requests, raw bytes, and one WebSocket.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantarel::shell::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One request on a connection of its own. Only the headers given are sent (no Host unless named).
Answer request(std::uint16_t port, const std::string& method, const std::string& target, const Headers& headers,
               const std::string& body = {});

// Writes `bytes` as they are and reads the answer up to the end of the connection; with `close_sending`,
// ends the sending side after the bytes, as a client that has nothing more to ask does.
std::string raw_exchange(std::uint16_t port, const std::string& bytes, bool close_sending = false);

// Writes `bytes`, reads until the host has sent its answer and ended its side, then goes on sending a
// little at a time without closing: the seconds from the end of the answer until the host no longer
// takes the bytes (the connection is closed), or none when it still takes them after `wait`.
std::optional<double> seconds_sending_after_answer(std::uint16_t port, const std::string& bytes,
                                                   std::chrono::seconds wait);

// Sends a head announcing `declared` body bytes, then `sent` of them, and reads the answer.
Answer oversized_request(std::uint16_t port, const Headers& headers, std::uint64_t declared, std::size_t sent);

// One connection kept open for request after request, as a browser keeps it.
class KeptConnection {
public:
    // A small `receive_buffer` (bytes) makes the host meet a full socket on answers far shorter.
    explicit KeptConnection(std::uint16_t port, int receive_buffer = 0);
    ~KeptConnection();
    // Sends a POST and reads its answer; none when the connection ended first.
    std::optional<Answer> post(const std::string& target, const Headers& headers, const std::string& body);
    // Sends a POST and leaves at once, without reading its answer: the connection is closed.
    void post_and_leave(const std::string& target, const Headers& headers, const std::string& body);

    struct State;

private:
    std::unique_ptr<State> state_;
};

class EventClient {
public:
    // The status of a refused handshake, or 101 when the socket is open.
    static std::pair<int, std::unique_ptr<EventClient>> connect(std::uint16_t port, const std::string& target,
                                                                const Headers& headers);
    ~EventClient();
    // The next text frame, or none within `wait`.
    std::optional<std::string> next(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // True when bytes of a frame have arrived and wait to be read.
    bool input_waiting();

    struct State;
    explicit EventClient(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

}  // namespace vantarel::shell::testing
