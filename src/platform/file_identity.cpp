#include "platform/file_identity.hpp"

namespace vantarel::platform {

util::Sha256Digest source_locator_hash(std::string_view platform, std::string_view native_locator) {
    util::Sha256Hasher hasher;
    hasher.update(util::as_bytes(platform));
    hasher.update(util::as_bytes(std::string_view("\0", 1)));
    hasher.update(util::as_bytes(native_locator));
    return hasher.finish();
}

std::vector<std::uint8_t> linux_file_identity(std::uint64_t device, std::uint64_t inode) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(16);
    for (std::uint64_t value : {device, inode})
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

}  // namespace vantarel::platform
