#include "managed_fs/managed_entry_properties.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "managed_fs/managed_handles.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/path_components.hpp"
#include "util/saturating.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDisplayNameLimit = 240;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

Unexpected<CoreError> io_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

// The names of a directory's entries, in the order the file system gives them; errno on failure.
Expected<std::vector<std::string>, int> list_names(int directory_fd) {
    const int listing_fd = ::dup(directory_fd);
    if (listing_fd < 0) return Unexpected(errno);
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        const int error = errno;
        ::close(listing_fd);
        return Unexpected(error);
    }
    // The duplicate shares the descriptor's position: a folder listed before would read as empty.
    ::rewinddir(listing);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) return Unexpected(error);
    return names;
}

// One walk over a tree. Every entry is reached through its parent's open descriptor and read without
// following a link, so a link swapped in during the walk is never entered.
class TreeWalker {
public:
    explicit TreeWalker(TreeWalk mode) : mode_(mode) {}

    // The top of the walk: the entry open as `entry_fd` (an O_PATH handle will do), already read as `top`.
    Result<void> measure_top(int entry_fd, const struct stat& top) {
        device_ = top.st_dev;
        if (S_ISDIR(top.st_mode)) {
            VANTAREL_TRY(measure_folder(entry_fd, ".", std::string(), true));
        } else {
            count_file(top);
        }
        return check_limits();
    }

    const TreeCounters& counters() const { return counters_; }

private:
    bool lenient() const { return mode_ == TreeWalk::Lenient; }

    void count_file(const struct stat& st) {
        counters_.files = util::saturating_add(counters_.files, 1);
        counters_.bytes = util::saturating_add(counters_.bytes, static_cast<std::uint64_t>(st.st_size));
    }

    Result<void> check_limits() const {
        if (util::saturating_add(counters_.files, counters_.folders) > kMaxManagedTreeEntries ||
            counters_.bytes > kMaxManagedTreeBytes)
            return fail(ErrorKind::ManagedOperationTooLarge);
        return {};
    }

    // An entry below the top, at `relative` there. A link, a mount point, a pipe, a socket or a device is
    // refused by the strict walk and skipped, not entered, by the lenient one; so is an entry that cannot
    // be read.
    Result<void> measure_child(int parent_fd, const std::string& name, const std::string& relative) {
        struct stat st {};
        if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (lenient()) return {};
            return io_failure(errno);
        }
        const bool plain = S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
        if (!plain || (mode_ == TreeWalk::Strict && st.st_dev != device_)) {
            if (lenient()) return {};
            if (!plain) return unfollowed_entry(st.st_mode, relative);
            return fail(ErrorKind::ManagedLinkBlocked);
        }
        if (S_ISDIR(st.st_mode)) {
            counters_.folders = util::saturating_add(counters_.folders, 1);
            VANTAREL_TRY(measure_folder(parent_fd, name, relative, false));
        } else {
            count_file(st);
        }
        return check_limits();
    }

    Result<void> measure_folder(int parent_fd, const std::string& name, const std::string& relative, bool top) {
        const bool skip_failures = lenient() && !top;
        platform::FileHandle folder(
            platform::open_entry_at(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) {
            if (skip_failures) return {};
            // Replaced by a link since it was read.
            if (errno == ELOOP) return fail(ErrorKind::ManagedLinkBlocked);
            return io_failure(errno);
        }
        auto names = list_names(folder.get());
        if (!names) {
            if (skip_failures) return {};
            return io_failure(names.error());
        }
        if (mode_ == TreeWalk::Strict) std::sort(names->begin(), names->end());
        for (const std::string& child : *names) {
            // Outside the managed root skipped entries count too, so a folder of unreadable entries ends.
            if (lenient() && ++visited_ > kMaxManagedTreeEntries) return fail(ErrorKind::ManagedOperationTooLarge);
            VANTAREL_TRY(measure_child(folder.get(), child, relative.empty() ? child : relative + "/" + child));
        }
        return {};
    }

    TreeWalk mode_;
    TreeCounters counters_;
    dev_t device_ = 0;
    std::uint64_t visited_ = 0;
};

// The entry at `path` opened without following a link at its last step.
Result<platform::FileHandle> open_unfollowed(const fs::path& path) {
    platform::FileHandle handle(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.valid()) return io_failure(errno);
    return handle;
}

Result<struct stat> stat_handle(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return io_failure(errno);
    return st;
}

// Milliseconds since the epoch, or none before it or beyond a signed 64-bit count.
std::optional<std::int64_t> unix_millis(std::int64_t seconds, std::uint32_t nanoseconds) {
    if (seconds < 0) return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t sub = static_cast<std::int64_t>(nanoseconds / 1'000'000);
    if (seconds > (kMax - sub) / 1000) return std::nullopt;
    return seconds * 1000 + sub;
}

std::optional<std::int64_t> unix_millis(const struct statx_timestamp& t) {
    return unix_millis(static_cast<std::int64_t>(t.tv_sec), t.tv_nsec);
}

std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

Expected<std::vector<std::string>, int> list_sorted_names(int folder_fd) {
    auto names = list_names(folder_fd);
    if (names) std::sort(names->begin(), names->end());
    return names;
}

Result<TreeCounters> measure_managed_tree_at(int entry_fd) {
    const struct stat top = VANTAREL_TRY(stat_handle(entry_fd));
    if (!S_ISDIR(top.st_mode) && !S_ISREG(top.st_mode)) return fail(ErrorKind::ManagedLinkBlocked);
    TreeWalker walker(TreeWalk::Strict);
    VANTAREL_TRY(walker.measure_top(entry_fd, top));
    return walker.counters();
}

Result<TreeCounters> measure_managed_tree(const fs::path& path) {
    const platform::FileHandle entry = VANTAREL_TRY(open_unfollowed(path));
    return measure_managed_tree_at(entry.get());
}

std::optional<std::string> extension_with_dot(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string extension = name.substr(dot + 1);
    if (extension.empty() || !util::is_valid_utf8(extension)) return std::nullopt;
    return "." + extension;
}

Result<records::EntryPropertiesDto> collect_entry_properties_at(int entry_fd, const fs::path& path, bool is_file,
                                                                std::string_view location, bool managed_root,
                                                                TreeWalk walk) {
    struct statx st {};
    if (::statx(entry_fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return io_failure(errno);
    if (S_ISLNK(st.stx_mode)) return fail(ErrorKind::ManagedLinkBlocked);
    const bool is_directory = S_ISDIR(st.stx_mode);
    // A pipe, socket or device is neither of the two kinds a source can be.
    if (is_file ? !S_ISREG(st.stx_mode) : !is_directory) return fail(ErrorKind::InvalidEntry);

    TreeCounters counters;
    if (is_directory) {
        TreeWalker walker(walk);
        VANTAREL_TRY(walker.measure_top(entry_fd, VANTAREL_TRY(stat_handle(entry_fd))));
        counters = walker.counters();
    } else {
        counters.bytes = st.stx_size;
    }

    const std::string file_name = path.filename().string();
    if (file_name.empty()) return fail(ErrorKind::InvalidEntry);
    std::string shown = util::replace_control_characters(
        util::truncate_scalars(util::utf8_lossy(file_name), kDisplayNameLimit), kReplacementCharacter);
    if (util::trim_white_space(shown).empty()) return fail(ErrorKind::InvalidEntry);

    records::EntryPropertiesDto out;
    out.name = std::move(shown);
    out.kind = is_file ? records::ManagedEntryKind::File : records::ManagedEntryKind::Directory;
    if (is_file) {
        out.extension = extension_with_dot(path);
        out.type_name = out.extension ? upper_ascii(out.extension->substr(1)) + " file" : std::string("File");
    } else {
        out.type_name = "File folder";
    }
    out.relative_location = std::string(location);
    out.size_bytes = counters.bytes;
    out.file_count = is_file ? 0 : counters.files;
    out.folder_count = is_file ? 0 : counters.folders;
    if (st.stx_mask & STATX_BTIME) out.created_at = unix_millis(st.stx_btime);
    out.modified_at = unix_millis(st.stx_mtime);
    out.accessed_at = unix_millis(st.stx_atime);
    // This platform's forms of the two attributes: no write permission for the owner, and a dot name.
    out.read_only = (st.stx_mode & S_IWUSR) == 0;
    out.hidden = file_name.front() == '.';
    out.managed_root = managed_root;
    return out;
}

Result<records::EntryPropertiesDto> collect_entry_properties(const fs::path& path, bool is_file,
                                                             std::string_view location, bool managed_root,
                                                             TreeWalk walk) {
    const platform::FileHandle entry = VANTAREL_TRY(open_unfollowed(path));
    return collect_entry_properties_at(entry.get(), path, is_file, location, managed_root, walk);
}

Result<records::EntryPropertiesDto> managed_entry_properties(const fs::path& managed_root, const fs::path& path,
                                                             bool is_file) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, true));
    if (!entry.path.has_parent_path()) return fail(ErrorKind::ManagedRootMismatch);
    const bool is_root = util::same_path(entry.path, root.path);
    std::string location = "Documents";
    if (!is_root) {
        const auto below = util::components_below(entry.path.parent_path(), root.path);
        if (!below) return fail(ErrorKind::ManagedRootMismatch);
        location = "Vantarel workspace";
        for (const std::string& component : *below) {
            if (component.empty() || component == "." || component == ".." || component == "/")
                return fail(ErrorKind::ManagedRootMismatch);
            location += "\\" + util::utf8_lossy(component);
        }
    }
    // Measured on the handle the gate opened, so the item measured is the item it checked.
    return collect_entry_properties_at(entry.handle.get(), entry.path, is_file, location, is_root, TreeWalk::Strict);
}

}  // namespace vantarel::managed_fs
