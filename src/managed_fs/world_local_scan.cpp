/*
 * Lists a folder tree with a key for each entry, and keeps a folder for each world below the
 * managed root. scan_world_local_folder first collects entries into one vector, then assigns keys
 * in two passes, then builds and sorts the result; parents are indices into that vector, so its
 * order must not change before the end. The world folders are looked up by the id at the start of
 * their name, and the slug from slugify matters only when one is created.
 */
#include "managed_fs/world_local_scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_identity.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

// The explicit lengths make the closing NUL part of each label, which marks where the label ends
// and the hashed bytes begin. Changing a label changes every key derived with it.
constexpr std::string_view kIdentityKeyLabel{"vantarel.local-entry.identity.v1\0", 33};
constexpr std::string_view kPathKeyLabel{"vantarel.local-entry.path.v1\0", 29};

EntryKey labelled_key(std::string_view label, std::string_view bytes) {
    std::string name(label);
    name.append(bytes);
    return util::sha256(name);
}

// `parent` is an index into the vector of found entries, empty for entries directly in the scanned
// folder, whose depth is 1.
struct Found {
    fs::path path;
    std::string relative;  // below the scanned folder, "/"-separated
    std::string name;      // raw bytes
    bool is_directory = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t depth = 1;
    std::optional<std::size_t> parent;
};

constexpr std::size_t kSlugStopLength = 47;

Result<fs::path> canonical_path(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    return canonical;
}

// Needs the result of lstat: after stat, a link to a folder would look like a plain folder.
bool is_plain_folder(const struct stat& st) { return S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode); }

// `local-worlds` below the root: made when it cannot be read, else it must be a plain folder.
Result<fs::path> ensure_local_worlds_folder(const fs::path& managed_root) {
    const fs::path folder = managed_root / std::string(kLocalWorldsFolderName);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (::mkdir(folder.c_str(), 0777) == 0) return folder;
        // The workspace folder itself is gone (deleted, or its drive went away); it is not made again.
        if (errno == ENOENT) return fail(ErrorKind::WorkspaceUnavailable);
        return os_failure(errno);
    }
    if (::lstat(folder.c_str(), &st) != 0) return os_failure(errno);
    if (!is_plain_folder(st)) return fail(ErrorKind::ManagedLinkBlocked);
    return folder;
}

// The names in `folder` that begin with `prefix`; entries that cannot be read are passed over.
Result<std::vector<std::string>> list_dir_items_with_prefix(const fs::path& folder, std::string_view prefix) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return os_failure(errno);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return os_failure(errno);
            return names;
        }
        // The comparison uses the lossy text, but the raw bytes are returned, so the name still
        // opens the entry. Files and links match as well; callers check the kind.
        const std::string name = util::utf8_lossy(entry->d_name);
        if (name.starts_with(prefix)) names.emplace_back(entry->d_name);
    }
}

}  // namespace

// A failure to open or list the scanned folder itself fails the scan. Below it, a failure only
// adds to unreadable_items and the walk goes on.
Result<LocalWorldScan> scan_world_local_folder(const fs::path& folder, const KnownEntryKeys& known) {
    LocalWorldScan scan;
    std::vector<Found> found;
    // Folders still to list: (index into found, or none for the scanned folder itself).
    std::deque<std::optional<std::size_t>> pending{std::nullopt};
    while (!pending.empty()) {
        // Taking from the front and adding at the back walks level by level, so a parent has a
        // lower index than its children.
        const std::optional<std::size_t> at = pending.front();
        pending.pop_front();
        const fs::path directory = at ? found[*at].path : folder;
        // O_NOFOLLOW refuses a folder that was replaced by a link after it was listed.
        const int fd = platform::open_entry(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (!at) return Unexpected(CoreError::io(IoError::from_errno(errno)));
            ++scan.unreadable_items;
            continue;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
        if (!dir) {
            // fdopendir takes over the descriptor only when it succeeds, so here it is closed by
            // hand. errno is saved first because close may change it.
            const int error = errno;
            ::close(fd);
            if (!at) return Unexpected(CoreError::io(IoError::from_errno(error)));
            ++scan.unreadable_items;
            continue;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) {
                    if (!at) return Unexpected(CoreError::io(IoError::from_errno(errno)));
                    // Entries read before the failure stay in the result.
                    ++scan.unreadable_items;
                }
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            // Looking relative to the open folder describes the entry just listed there, even if
            // the folder's path has changed meanwhile.
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++scan.unreadable_items;
                continue;
            }
            // Links, pipes, sockets and devices are left out and do not count as unreadable.
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            // Exactly kMaxLocalWorldScanItems entries are accepted. One more fails the whole scan,
            // so a caller never takes a shortened list for a complete one.
            if (found.size() >= kMaxLocalWorldScanItems)
                return Unexpected(CoreError(ErrorKind::ManagedOperationTooLarge));
            Found item;
            item.path = directory / std::string(name);
            item.name = std::string(name);
            // For "a.txt" inside "maps" this gives "maps/a.txt", with depth 2 and the index of
            // "maps" as parent.
            item.relative = at ? found[*at].relative + "/" + item.name : item.name;
            item.is_directory = S_ISDIR(st.st_mode);
            item.device = static_cast<std::uint64_t>(st.st_dev);
            item.inode = static_cast<std::uint64_t>(st.st_ino);
            item.depth = at ? found[*at].depth + 1 : 1;
            item.parent = at;
            found.push_back(std::move(item));
            // The queue holds indices because push_back may move the elements, which would leave
            // pointers or references dangling.
            if (found.back().is_directory) pending.push_back(found.size() - 1);
        }
    }

    // Keys: recorded ones first, so that an item never loses its key to another that merely shares
    // its identity; then identity keys, then path keys for what is left.
    std::vector<util::Sha256Digest> hashes(found.size());
    std::vector<std::string> identities(found.size());
    std::vector<std::optional<EntryKey>> keys(found.size());
    std::set<EntryKey> taken;
    for (std::size_t i = 0; i < found.size(); ++i) {
        hashes[i] = platform::source_locator_hash(platform::kLinuxPlatform, found[i].path.native());
        const auto identity = platform::linux_file_identity(found[i].device, found[i].inode);
        identities[i].assign(identity.begin(), identity.end());
        // `known` is looked up by the hash of the full path. If another item already holds the
        // recorded key, the insert fails and the item gets a derived key in the next pass.
        if (auto recorded = known.find(hashes[i]); recorded != known.end() && taken.insert(recorded->second).second)
            keys[i] = recorded->second;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (keys[i]) continue;
        // The kind is part of the key, so a file that gets the inode number of a deleted folder
        // does not get its key. The name is not, so a rename that keeps device and inode gives the
        // same identity key.
        const std::string tagged = (found[i].is_directory ? "d" : "f") + identities[i];
        EntryKey key = labelled_key(kIdentityKeyLabel, tagged);
        // Two hard links to one file share device and inode. The first one found takes the
        // identity key, the second a key from its relative path.
        if (!taken.insert(key).second) {
            key = labelled_key(kPathKeyLabel, found[i].relative);
            taken.insert(key);
        }
        keys[i] = key;
    }

    scan.items.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        LocalWorldScanItem item;
        item.entry_key = *keys[i];
        // For "a/b/c" this climbs from "c" over "b" to "a"; an entry directly in the scanned
        // folder is its own top.
        std::size_t top = i;
        while (found[top].parent) top = *found[top].parent;
        item.top_level_key = *keys[top];
        if (found[i].parent) item.parent_entry_key = *keys[*found[i].parent];
        item.platform = std::string(platform::kLinuxPlatform);
        item.native_locator = found[i].path.native();
        item.locator_hash = hashes[i];
        // Only the display name is lossy; the locator above keeps the raw bytes.
        item.display_name = util::utf8_lossy(found[i].name);
        item.identity_kind = std::string(platform::kLinuxIdentityKind);
        item.identity_value = identities[i];
        item.source_kind = found[i].is_directory ? records::SourceKind::Directory : records::SourceKind::File;
        item.relative_depth = found[i].depth;
        scan.items.push_back(std::move(item));
    }
    // Sorting by depth puts parents before their children. Different raw names can have the same
    // display name, so the locator hash settles ties and the order does not depend on readdir.
    std::sort(scan.items.begin(), scan.items.end(), [](const LocalWorldScanItem& a, const LocalWorldScanItem& b) {
        if (a.relative_depth != b.relative_depth) return a.relative_depth < b.relative_depth;
        if (a.display_name != b.display_name) return a.display_name < b.display_name;
        return a.locator_hash < b.locator_hash;
    });
    return scan;
}

// Runs of other characters become one "-" between kept parts: "Old  Town!" gives "old-town". Bytes
// outside ASCII count as gaps too, and a name with no ASCII letter or digit gives "world".
std::string slugify(std::string_view name) {
    std::string slug;
    bool gap = false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || digit) {
            // The dash is written only together with the next kept character, so a slug neither
            // begins nor ends with one.
            if (gap && !slug.empty()) slug.push_back('-');
            slug.push_back(letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            gap = false;
        } else {
            gap = true;
        }
        // Tested after a step that adds one or two characters: from 47, a letter gives 48 and a
        // gap with a letter 49, so 49 is the longest slug.
        if (slug.size() > kSlugStopLength) break;
    }
    return slug.empty() ? std::string("world") : slug;
}

Result<fs::path> ensure_local_worlds_directory(const fs::path& managed_root, std::string_view world_id,
                                               std::string_view world_name) {
    // The id becomes part of a path and of the search prefix, so it is checked before either is
    // built.
    if (!is_canonical_uuid(world_id)) return fail(ErrorKind::CorruptData);
    const fs::path local_worlds = VANTAREL_TRY(ensure_local_worlds_folder(managed_root));
    const std::string prefix = std::string(world_id) + "-";
    const auto matches = VANTAREL_TRY(list_dir_items_with_prefix(local_worlds, prefix));
    // With two folders for one id nothing tells which holds the world's files, so the call fails
    // instead of choosing.
    if (matches.size() > 1) return fail(ErrorKind::CorruptData);
    if (matches.size() == 1) {
        // Found by the id alone: a world renamed since keeps its folder.
        const fs::path folder = local_worlds / matches.front();
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0) return os_failure(errno);
        if (!is_plain_folder(st)) return fail(ErrorKind::ManagedLinkBlocked);
        return canonical_path(folder);
    }
    const fs::path folder = local_worlds / (prefix + slugify(world_name));
    // An existing entry of that name is an error here, not a success: the search above found none,
    // so it appeared in between.
    if (::mkdir(folder.c_str(), 0777) != 0) return os_failure(errno);
    return canonical_path(folder);
}

// Best effort: a bad id, an unreadable parent folder or a failed removal is passed over silently.
// Unlike ensure_local_worlds_directory, it handles every match when there are several.
void remove_empty_world_local_folder(const fs::path& managed_root, std::string_view world_id) {
    if (!is_canonical_uuid(world_id)) return;
    const fs::path local_worlds = managed_root / std::string(kLocalWorldsFolderName);
    const auto matches = list_dir_items_with_prefix(local_worlds, std::string(world_id) + "-");
    if (!matches) return;
    for (const std::string& name : *matches) {
        const fs::path folder = local_worlds / name;
        struct stat st;
        // rmdir fails on a folder that is not empty; a link in the way is never followed.
        if (::lstat(folder.c_str(), &st) == 0 && is_plain_folder(st)) (void)platform::remove_folder(folder.c_str());
    }
}

// `path` must exist, since resolving it fails otherwise. Only `path` is resolved here;
// `managed_root` is handed on as given.
Result<std::optional<std::string>> local_world_id_for_path(const fs::path& managed_root, const fs::path& path) {
    return local_world_id_of_canonical_path(managed_root, VANTAREL_TRY(canonical_path(path)));
}

}  // namespace vantarel::managed_fs
