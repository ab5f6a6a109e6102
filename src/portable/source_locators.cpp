#include "portable/source_locators.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/file_calls.hpp"
#include "platform/file_identity.hpp"
#include "portable/canonical_text.hpp"
#include "portable/identity_labels.hpp"
#include "portable/workspace_documents.hpp"
#include "util/hex.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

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

bool is_local_worlds_name(const std::string& name) {
    constexpr std::string_view kName = "local-worlds";
    if (name.size() != kName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i]) return false;
    }
    return true;
}

// The components of `path` after those of `root`; none when `path` is not `root` or below it.
std::optional<std::vector<std::string>> components_below(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *r != *p) return std::nullopt;
    }
    std::vector<std::string> names;
    for (; p != path.end(); ++p)
        if (!p->empty()) names.push_back(p->native());
    return names;
}

void append_u32_be(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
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
    locator.platform = platform::kLinuxPlatform;
    locator.native_locator = std::move(canonical);
    locator.locator_hash = platform::source_locator_hash(locator.platform, locator.native_locator);
    locator.identity_kind = platform::kLinuxIdentityKind;
    const auto identity = platform::linux_file_identity(device, inode);
    locator.identity_value.assign(identity.begin(), identity.end());
    return locator;
}

Result<fs::path> decode_native_locator(std::string_view platform, std::string_view locator) {
    if (platform != platform::kLinuxPlatform || locator.empty() || locator.find('\0') != std::string_view::npos)
        return fail(ErrorKind::CorruptPath);
    return fs::path(std::string(locator));
}

bool is_transient_editor_file_name(std::string_view name) {
    return name.starts_with("~$") || (name.starts_with(".~lock.") && name.ends_with("#")) ||
           (name.starts_with(".vantarel-edit-") && name.ends_with(".tmp"));
}

Result<ws::PortableRelativePath> encode_workspace_relative_path(const fs::path& root, const fs::path& path) {
    const auto names = components_below(root, path);
    if (!names) return fail(ErrorKind::ManagedRootMismatch);
    // Only names every peer decodes are published: a file name such as "a\b", which Linux allows, would
    // be refused by every device that reads it.
    for (const std::string& name : *names)
        if (!util::is_valid_utf8(name) || !ws::is_plain_component(name)) return fail(ErrorKind::InvalidManagedName);
    if (names->size() > ws::kMaxRelativePathComponents) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    auto encoded = ws::encode_relative_path(*names);
    if (!encoded) return fail(ErrorKind::PortableWorkspaceLimitExceeded);  // a name past the digit cap
    return std::move(encoded).value();
}

Result<std::optional<PortableSourceIdentity>> derive_portable_source_id(std::string_view workspace_id,
                                                                        const fs::path& root, const fs::path& path) {
    using None = std::optional<PortableSourceIdentity>;
    if (const auto names = components_below(root, path);
        names && !names->empty() && is_local_worlds_name(names->front()))
        return None();
    auto encoded = encode_workspace_relative_path(root, path);
    if (!encoded) {
        if (encoded.error().kind() == ErrorKind::ManagedRootMismatch) return None();
        return Unexpected(std::move(encoded).error());
    }

    std::string name(kPortableSourceLabel);
    name.push_back('\0');
    for (const std::string& component : encoded->components) {
        const auto bytes = VANTAREL_TRY(decode_hex_bounded(component));
        if (bytes.size() % 2 != 0) return fail(ErrorKind::InvalidWorkspaceMetadata);
        const std::u16string units = util::decode_utf16le_units(util::ByteView(bytes));
        auto text = util::utf16_to_utf8(units);
        if (!text) return fail(ErrorKind::InvalidManagedName);  // a lone surrogate
        VANTAREL_TRY(validate_portable_name_component(*text));
        const std::string folded = util::lowercase_full(*text);
        if (folded.size() > 0xFFFFFFFFu) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
        append_u32_be(name, static_cast<std::uint32_t>(folded.size()));
        name += folded;
    }
    const auto name_space = util::Uuid::parse(workspace_id);
    if (!name_space) return fail(ErrorKind::InvalidWorkspaceMetadata);
    PortableSourceIdentity identity;
    identity.source_id = util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
    identity.relative_path_key = util::sha256(std::string_view(name));
    return None(std::move(identity));
}

Result<std::string> derive_automatic_placement_id(std::string_view workspace_id, std::string_view portable_source_id) {
    const auto name_space = util::Uuid::parse(workspace_id);
    if (!name_space) return fail(ErrorKind::InvalidWorkspaceMetadata);
    std::string name(kAutomaticPlacementLabel);
    name.push_back('\0');
    name += portable_source_id;
    return util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
}

}  // namespace vantarel::portable
