#pragma once
// The file identity that lets a registered source be recognised after a rename: how it is read from the
// file system, how a stored identity is decoded, and the small path facts the relinking search needs.
// Nothing here fails towards the user: an identity that cannot be read or decoded is simply absent.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"

namespace vantarel::native {

inline constexpr std::string_view kWindowsFileIdentityKind = "windows_volume_file_id_v1";
inline constexpr std::size_t kWindowsFileIdentityBytes = 24;
inline constexpr std::string_view kLinuxFileIdentityKind = "linux_dev_ino_v1";
inline constexpr std::size_t kLinuxFileIdentityBytes = 16;

// One item on one volume: the volume's serial (on Linux the device number) and the item's identifier on
// it (on Linux the inode number, in the first eight bytes, little-endian, the rest zero).
struct FileIdentity {
    std::string kind;
    std::uint64_t volume_serial = 0;
    std::array<std::uint8_t, 16> file_id{};
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the item the path names, links followed; files and directories alike.
std::optional<FileIdentity> read_file_identity(const std::filesystem::path& path);

// The stored value of an identity of its kind: 24 bytes (serial, then identifier) or 16 bytes (device,
// then inode), little-endian.
std::vector<std::uint8_t> encode_file_identity(const FileIdentity& identity);

// A stored identity of one of the two kinds with exactly its length; anything else decodes to nothing.
std::optional<FileIdentity> decode_file_identity(const std::optional<std::string>& kind,
                                                 const std::optional<std::string>& value);

// The drive letter (upper case) of a path written in plain ("C:\...") or verbatim ("\\?\C:\...") drive
// form; none for shares, device paths and relative or POSIX paths.
std::optional<char> drive_letter_prefix(std::u16string_view path);

struct FixedDrive {
    bool fixed = false;
    char letter = 0;
};
// Whether the path lies on a fixed drive. This platform has no drive letters, so a path in drive form
// is never on a fixed drive here; the letter is still reported.
FixedDrive fixed_drive_letter(std::u16string_view path);

// The number of hard links of the open file.
Result<std::uint64_t> read_link_count(int fd);

}  // namespace vantarel::native
