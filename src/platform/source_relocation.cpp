#include "platform/source_relocation.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <system_error>

#include "platform/file_identity.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;

// File systems whose items are local to this machine and keep their inode numbers across a rename.
bool is_local_disk_file_system(const fs::path& folder) {
    struct statfs info;
    if (::statfs(folder.c_str(), &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:      // NFS
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x517BUL:      // SMB
    case 0x65735546UL:  // FUSE
        return false;
    default: return true;
    }
}

}  // namespace

std::optional<ResolvedSourceLocator> locate_source_by_identity(const RelocationQuery& query) {
    if (query.identity_kind != kLinuxIdentityKind || !query.identity_value || query.identity_value->size() != 16)
        return std::nullopt;
    const fs::path parent = query.last_known_path.parent_path();
    if (parent.empty() || !is_local_disk_file_system(parent)) return std::nullopt;

    std::error_code error;
    fs::directory_iterator entries(parent, fs::directory_options::skip_permission_denied, error);
    if (error) return std::nullopt;
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry : entries) {
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        if (query.is_file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) continue;
        const auto identity =
            linux_file_identity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
        if (identity != *query.identity_value) continue;
        // A file with several names could be any of them: not a move we can follow.
        if (query.is_file && st.st_nlink != 1) return std::nullopt;
        if (found) return std::nullopt;
        found = entry.path();
    }
    if (!found) return std::nullopt;
    auto locator = resolve_source_locator(*found, query.is_file);
    if (!locator) return std::nullopt;
    if (locator->identity_kind != *query.identity_kind ||
        std::vector<std::uint8_t>(locator->identity_value.begin(), locator->identity_value.end()) !=
            *query.identity_value)
        return std::nullopt;
    return std::move(*locator);
}

}  // namespace vantarel::platform
