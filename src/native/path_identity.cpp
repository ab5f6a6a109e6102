#include "native/path_identity.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "error/io_error.hpp"

namespace vantarel::native {
namespace {

void put_u64_le(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get_u64_le(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

char upper_letter(char16_t unit) {
    if (unit >= u'a' && unit <= u'z') return static_cast<char>(unit - u'a' + 'A');
    if (unit >= u'A' && unit <= u'Z') return static_cast<char>(unit);
    return 0;
}

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

}  // namespace

std::optional<FileIdentity> read_file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    FileIdentity identity;
    identity.kind = kLinuxFileIdentityKind;
    identity.volume_serial = static_cast<std::uint64_t>(info.st_dev);
    const auto inode = static_cast<std::uint64_t>(info.st_ino);
    for (int i = 0; i < 8; ++i)
        identity.file_id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(inode >> (8 * i));
    return identity;
}

std::vector<std::uint8_t> encode_file_identity(const FileIdentity& identity) {
    std::vector<std::uint8_t> out;
    put_u64_le(out, identity.volume_serial);
    const std::size_t id_bytes = identity.kind == kWindowsFileIdentityKind ? 16 : 8;
    out.insert(out.end(), identity.file_id.begin(), identity.file_id.begin() + static_cast<std::ptrdiff_t>(id_bytes));
    return out;
}

std::optional<FileIdentity> decode_file_identity(const std::optional<std::string>& kind,
                                                 const std::optional<std::string>& value) {
    if (!kind || !value) return std::nullopt;
    std::size_t id_bytes = 0;
    if (*kind == kWindowsFileIdentityKind && value->size() == kWindowsFileIdentityBytes) {
        id_bytes = 16;
    } else if (*kind == kLinuxFileIdentityKind && value->size() == kLinuxFileIdentityBytes) {
        id_bytes = 8;
    } else {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.kind = *kind;
    identity.volume_serial = get_u64_le(*value);
    for (std::size_t i = 0; i < id_bytes; ++i) identity.file_id[i] = static_cast<std::uint8_t>((*value)[8 + i]);
    return identity;
}

std::optional<char> drive_letter_prefix(std::u16string_view path) {
    if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == u'?' &&
        is_separator(path[3])) {
        path.remove_prefix(4);  // the verbatim form
    } else if (path.size() >= 2 && is_separator(path[0])) {
        return std::nullopt;  // a share or a device path
    }
    if (path.size() < 2 || path[1] != u':') return std::nullopt;
    const char letter = upper_letter(path[0]);
    if (letter == 0) return std::nullopt;
    return letter;
}

FixedDrive fixed_drive_letter(std::u16string_view path) {
    FixedDrive drive;
    if (const auto letter = drive_letter_prefix(path)) drive.letter = *letter;
    return drive;
}

Result<std::uint64_t> read_link_count(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Unexpected(CoreError::io(IoError::from_errno(errno)));
    return static_cast<std::uint64_t>(info.st_nlink);
}

}  // namespace vantarel::native
