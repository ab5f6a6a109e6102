#pragma once
// One request to a custom scheme of the web view (`vantarel-source`, `vantarel-media`) and its answer,
// whichever host's transport carried them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_handle.hpp"

namespace vantarel::platform {

using SchemeHeader = std::pair<std::string, std::string>;

struct SchemeRequest {
    std::string method;                 // "GET", "HEAD", …
    std::string uri;                    // the whole address as the page asked for it
    std::vector<SchemeHeader> headers;  // names as sent
    std::vector<std::uint8_t> body;
};

// The most a host reads from a file body at a time: a long answer never sits in memory whole.
inline constexpr std::uint64_t kSchemeFilePieceBytes = 1'048'576;

// A body the host streams from a file opened and checked when the answer was made: `length` bytes from
// `offset`. A file that became shorter meanwhile cuts the answer off (the host ends the transfer as
// failed); it is never padded.
struct SchemeFileBody {
    FileHandle file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The answer to one scheme request: its body in `body`, or, for a file, in `file` (then `body` is empty).
struct SchemeResponse {
    int status = 200;
    std::vector<SchemeHeader> headers;
    std::vector<std::uint8_t> body;
    std::shared_ptr<const SchemeFileBody> file;
};

}  // namespace vantarel::platform
