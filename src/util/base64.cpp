#include "util/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace vantarel::util {

std::string base64(ByteView bytes) {
    std::string out;
    append_base64(out, bytes);
    return out;
}

void append_base64(std::string& out, ByteView bytes) {
    const std::size_t start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    // The encoder takes an int length, so the bytes go in whole groups of three per call; each call ends
    // with a NUL that the next one overwrites and the last one leaves on the string's own terminator.
    constexpr std::size_t kChunk = 3 * 1024 * 1024;
    std::size_t at_out = start;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t length = std::min(kChunk, bytes.size() - at);
        at_out += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at_out),
                                                           bytes.data() + at, static_cast<int>(length)));
    }
}

}  // namespace vantarel::util
