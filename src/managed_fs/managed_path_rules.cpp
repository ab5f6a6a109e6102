/*
 * Decides which reported paths concern the managed-root mirror and whether the root itself can be
 * used. managed_event_path_under_root brings a path to canonical form and drops what is not inside
 * the root; both collectors of event paths rely on it, and only the syncable one applies the
 * exclusions afterwards. The root passed in has to be canonical already, as validate_managed_root
 * demands, because paths are compared with it component by component.
 */
#include "managed_fs/managed_path_rules.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "managed_fs/managed_paths.hpp"
#include "managed_fs/world_local_scan.hpp"
#include "util/path_components.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> canonical_or_none(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) return std::nullopt;
    return canonical;
}

// The root itself gives an empty list of components and an outside path gives no list; both are
// refused.
bool strictly_inside(const fs::path& path, const fs::path& root) {
    const auto below = util::components_below(path, root);
    return below && !below->empty();
}

bool exists_following_links(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Result<void> validate_managed_root(const fs::path& root) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) {
        // The workspace folder itself is gone (deleted, or its drive went away): the workspace is unavailable.
        if (errno == ENOENT || errno == ENOTDIR) return fail(ErrorKind::WorkspaceUnavailable);
        return Unexpected(CoreError::io(IoError::from_errno(errno)));
    }
    if (S_ISLNK(info.st_mode)) return fail(ErrorKind::ManagedLinkBlocked);
    if (!S_ISDIR(info.st_mode)) return fail(ErrorKind::InvalidFolder);
    std::error_code error;
    const fs::path canonical = fs::canonical(root, error);
    if (error) return Unexpected(CoreError::io(IoError::from_errno(error.value())));
    // Compares the text, so "/w/" or a root reached through a linked parent is refused although it
    // leads to a usable folder.
    if (canonical.native() != root.native()) return fail(ErrorKind::ManagedRootMismatch);
    return {};
}

std::optional<fs::path> managed_event_path_under_root(const fs::path& root, const fs::path& path) {
    std::optional<fs::path> candidate;
    // A link whose target is gone counts as vanished and keeps its own name.
    if (exists_following_links(path)) {
        candidate = canonical_or_none(path);
    } else {
        if (!path.has_parent_path() || !path.has_filename()) return std::nullopt;
        const auto parent = canonical_or_none(path.parent_path());
        if (!parent) return std::nullopt;
        // With "/w/link" pointing to "/w/real", the vanished "/w/link/x.txt" becomes
        // "/w/real/x.txt". When the parent is gone too, there is no answer.
        candidate = *parent / path.filename();
    }
    if (!candidate || !strictly_inside(*candidate, root)) return std::nullopt;
    return candidate;
}

bool is_excluded_from_managed_sync(const fs::path& root, const fs::path& path) {
    const auto below = util::components_below(path, root);
    if (!below || below->empty()) return false;
    return managed_fs::is_workspace_own_name(below->front());
}

std::vector<fs::path> collect_vanished_event_paths(const std::vector<fs::path>& paths, const fs::path& root) {
    std::vector<fs::path> out;
    for (const fs::path& path : paths) {
        if (exists_following_links(path)) continue;
        // The exclusions are not applied here, so a vanished path inside "Trash" is listed too.
        if (auto normalised = managed_event_path_under_root(root, path)) out.push_back(std::move(*normalised));
    }
    return out;
}

std::vector<fs::path> collect_syncable_event_paths(const std::vector<fs::path>& paths, const fs::path& root) {
    std::vector<fs::path> out;
    for (const fs::path& path : paths) {
        auto normalised = managed_event_path_under_root(root, path);
        if (normalised && !is_excluded_from_managed_sync(root, *normalised)) out.push_back(std::move(*normalised));
    }
    return out;
}

void collect_local_world_ids(const std::vector<fs::path>& paths, const fs::path& root, std::set<std::string>& ids) {
    const fs::path local_worlds = root / "local-worlds";
    for (const fs::path& path : paths) {
        // For "/w/local-worlds/n/f.txt" the first component below is "n"; other paths in that
        // folder lead to the same id, which the set keeps once.
        const auto below = util::components_below(path, local_worlds);
        if (!below || below->empty()) continue;
        auto id = parse_local_world_dir_name(local_worlds, local_worlds / below->front());
        if (id && *id) ids.insert(std::move(**id));
    }
}

}  // namespace vantarel::managed_fs
