#include "platform/file_identity.hpp"

#include <string>

namespace vantarel::platform {

util::Sha256Digest source_locator_hash(std::string_view platform, std::string_view native_locator) {
    // One input through the one-shot digest, which reuses this thread's context: a walk hashes a
    // locator per entry, and a context of its own would cost more than the hashing.
    std::string input;
    input.reserve(platform.size() + 1 + native_locator.size());
    input.append(platform).push_back('\0');
    input.append(native_locator);
    return util::sha256(input);
}

std::vector<std::uint8_t> linux_file_identity(std::uint64_t device, std::uint64_t inode) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(16);
    for (std::uint64_t value : {device, inode})
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

}  // namespace vantarel::platform
