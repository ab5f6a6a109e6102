#pragma once
// One request to a custom scheme of the web view (`vantarel-source`, `vantarel-media`) and its answer,
// whichever host's transport carried them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantarel::platform {

using SchemeHeader = std::pair<std::string, std::string>;

struct SchemeRequest {
    std::string method;                // "GET", "HEAD", …
    std::string uri;                   // the whole address as the page asked for it
    std::vector<SchemeHeader> headers;  // names as sent
    std::vector<std::uint8_t> body;
};

// The complete answer to one scheme request.
struct SchemeResponse {
    int status = 200;
    std::vector<SchemeHeader> headers;
    std::vector<std::uint8_t> body;
};

}  // namespace vantarel::platform
