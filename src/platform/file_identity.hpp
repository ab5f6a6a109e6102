#pragma once
// How this platform names a registered file or folder: its locator (the raw path bytes under platform
// "linux"), the locator's hash, and its file identity (device and inode numbers).

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/sha.hpp"

namespace vantarel::platform {

inline constexpr std::string_view kLinuxPlatform = "linux";
inline constexpr std::string_view kLinuxIdentityKind = "linux_dev_ino_v1";

// SHA-256 of the platform name, one zero byte, then the locator bytes.
util::Sha256Digest source_locator_hash(std::string_view platform, std::string_view native_locator);

// st_dev then st_ino, each as 8 little-endian bytes.
std::vector<std::uint8_t> linux_file_identity(std::uint64_t device, std::uint64_t inode);

}  // namespace vantarel::platform
