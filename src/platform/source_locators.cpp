#include "platform/source_locators.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/file_calls.hpp"
#include "platform/file_identity.hpp"
#include "util/unicode.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDisplayNameLimit = 80;

// Proves a resolved item readable: opens it (and starts a folder's listing) and returns what the open
// descriptor reports, or the errno that stopped it. A different item than the one looked at is ENOENT.
Expected<struct stat, int> open_and_stat(const fs::path& canonical, const struct stat& looked, bool is_file) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | (is_file ? 0 : O_DIRECTORY);
    const int fd = platform::open_entry(canonical.c_str(), flags);
    if (fd < 0) return Unexpected(errno);
    struct stat opened {};
    int failure = ::fstat(fd, &opened) == 0 ? 0 : errno;
    if (failure == 0 && (opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)) failure = ENOENT;
    if (failure == 0 && !is_file) {
        if (DIR* dir = ::fdopendir(fd)) {
            errno = 0;
            if (::readdir(dir) == nullptr && errno != 0) failure = errno;
            ::closedir(dir);
        } else {
            failure = errno;
            ::close(fd);
        }
    } else {
        ::close(fd);
    }
    if (failure != 0) return Unexpected(failure);
    return opened;
}

// The last component, at most 80 characters, controls made U+FFFD, white space trimmed.
std::string display_name_of(std::string_view canonical, bool is_file) {
    std::string shown;
    const std::size_t slash = canonical.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? canonical : canonical.substr(slash + 1);
    // Printable ASCII within the limit, not starting or ending in a space, is shown as it is: the common
    // case skips the steps below, which would leave it unchanged.
    const auto printable = [](char c) { return c >= 0x20 && c <= 0x7E; };
    if (!name.empty() && name.size() <= kDisplayNameLimit && name.front() != ' ' && name.back() != ' ' &&
        std::all_of(name.begin(), name.end(), printable))
        return std::string(name);
    if (!name.empty()) {
        const std::string cut(util::truncate_scalars(util::utf8_lossy(name), kDisplayNameLimit));
        shown = std::string(util::trim_white_space(util::replace_control_characters(cut, "\xEF\xBF\xBD")));
    }
    if (shown.empty()) return is_file ? "Selected file" : "Selected folder";
    return shown;
}

}  // namespace

Result<ResolvedSourceLocator> resolve_source_locator(const fs::path& path, bool is_file, bool verify_access) {
    const ErrorKind wrong_kind = is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder;
    const auto refused = [wrong_kind](int error) {
        return fail(error == EACCES || error == EPERM ? ErrorKind::PermissionDenied : wrong_kind);
    };
    if (path.empty()) return fail(wrong_kind);
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    if (error) return refused(error.value());
    struct stat st {};
    if (::lstat(canonical.c_str(), &st) != 0) return refused(errno);
    if (is_file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return fail(wrong_kind);
    if (verify_access) {
        auto opened = open_and_stat(canonical, st, is_file);
        if (!opened) return refused(opened.error());
        st = *opened;
    }

    return locator_of_canonical_path(canonical.native(), is_file, static_cast<std::uint64_t>(st.st_dev),
                                     static_cast<std::uint64_t>(st.st_ino));
}

ResolvedSourceLocator locator_of_canonical_path(std::string canonical, bool is_file, std::uint64_t device,
                                                std::uint64_t inode) {
    ResolvedSourceLocator locator;
    locator.display_name = display_name_of(canonical, is_file);
    locator.platform = kLinuxPlatform;
    locator.native_locator = std::move(canonical);
    locator.locator_hash = source_locator_hash(locator.platform, locator.native_locator);
    locator.identity_kind = kLinuxIdentityKind;
    const auto identity = linux_file_identity(device, inode);
    locator.identity_value.assign(identity.begin(), identity.end());
    return locator;
}

Result<fs::path> decode_native_locator(std::string_view platform, std::string_view locator) {
    if (platform != kLinuxPlatform || locator.empty() || locator.find('\0') != std::string_view::npos)
        return fail(ErrorKind::CorruptPath);
    return fs::path(std::string(locator));
}

bool is_transient_editor_file_name(std::string_view name) {
    return name.starts_with("~$") || (name.starts_with(".~lock.") && name.ends_with("#")) ||
           (name.starts_with(".vantarel-edit-") && name.ends_with(".tmp"));
}

}  // namespace vantarel::platform
