/*
 * Measures files and folder trees and gathers the properties shown for one entry: name, kind,
 * type, size, counts, times and attributes. managed_entry_properties resolves the path and builds
 * the location text, then hands over to collect_entry_properties, which checks the entry's kind
 * and, for a folder, runs a TreeWalker over it. The walker recurses between measure and
 * measure_folder, adding to one shared set of counters. In Strict mode the first failure ends the
 * walk; in Lenient mode failures below the top entry are skipped, except for exceeded limits.
 */
#include "storage/boxes/entry_properties.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "platform/file_calls.hpp"
#include "storage/managed/managed_paths.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDisplayNameLimit = 240;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

Unexpected<CoreError> io_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

// Compares b with the room left above a, so the test itself cannot wrap. With a two below the
// maximum and b = 5, the room is 2 and the result is the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// An open directory descriptor, closed when it goes.
class DirectoryHandle {
public:
    // Takes ownership of fd. A negative value from a failed open is accepted; the destructor then
    // closes nothing.
    explicit DirectoryHandle(int fd) : fd_(fd) {}
    // A copy would close the same descriptor twice, perhaps after the number had been reused for
    // another file.
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    ~DirectoryHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// The names of a directory's entries, in the order the file system gives them; errno on failure.
Expected<std::vector<std::string>, int> list_names(int directory_fd) {
    // closedir also closes the descriptor given to fdopendir, so the listing works on a duplicate
    // and the caller's descriptor stays open for reaching the children.
    const int listing_fd = ::dup(directory_fd);
    if (listing_fd < 0) return Unexpected(errno);
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(listing_fd);
        return Unexpected(error);
    }
    // The duplicate shares the descriptor's position: a folder listed before would read as empty.
    ::rewinddir(listing);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // Taken before closedir can change it. Zero means the loop reached the end; otherwise the
    // partial list is dropped.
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

    // Adds one entry, and for a folder all that lies below it, to the counters. The top entry must
    // be readable and no link in either mode; below it, Lenient returns success for such an entry
    // without counting it.
    Result<void> measure(int parent_fd, const std::string& name, bool top) {
        const bool lenient = mode_ == TreeWalk::Lenient && !top;
        struct stat st {};
        if (::fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (lenient) return {};
            return io_failure(errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (lenient) return {};
            return fail(ErrorKind::ManagedLinkBlocked);
        }
        if (S_ISDIR(st.st_mode)) {
            if (!top) counters_.folders = saturating_add(counters_.folders, 1);
            VANTAREL_TRY(measure_folder(parent_fd, name, top));
        } else {
            // Whatever is neither link nor directory counts as a file here, pipes and devices
            // included.
            counters_.files = saturating_add(counters_.files, 1);
            counters_.bytes = saturating_add(counters_.bytes, static_cast<std::uint64_t>(st.st_size));
        }
        // Exactly reaching a limit is still allowed. The saturating sums matter here: a wrapped
        // total would look small and pass. Each nested call tests too, so an oversized tree stops
        // the walk before it is read to its end.
        if (saturating_add(counters_.files, counters_.folders) > kMaxManagedTreeEntries ||
            counters_.bytes > kMaxManagedTreeBytes)
            return fail(ErrorKind::ManagedOperationTooLarge);
        return {};
    }

    const TreeCounters& counters() const { return counters_; }

private:
    Result<void> measure_folder(int parent_fd, const std::string& name, bool top) {
        const bool lenient = mode_ == TreeWalk::Lenient && !top;
        // The name may have been swapped since fstatat read it. O_NOFOLLOW and O_DIRECTORY make
        // the open fail if it is no longer a real directory.
        DirectoryHandle folder(
            platform::open_entry_at(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd() < 0) {
            if (lenient) return {};
            // Replaced by a link since it was read.
            if (errno == ELOOP) return fail(ErrorKind::ManagedLinkBlocked);
            return io_failure(errno);
        }
        auto names = list_names(folder.fd());
        if (!names) {
            if (lenient) return {};
            return io_failure(names.error());
        }
        // A fixed order makes Strict report the same entry first when several would fail.
        if (mode_ == TreeWalk::Strict) std::sort(names->begin(), names->end());
        for (const std::string& child : *names) {
            // Outside the managed root skipped entries count too, so a folder of unreadable entries ends.
            if (mode_ == TreeWalk::Lenient && ++visited_ > kMaxManagedTreeEntries)
                return fail(ErrorKind::ManagedOperationTooLarge);
            VANTAREL_TRY(measure(folder.fd(), child, false));
        }
        return {};
    }

    TreeWalk mode_;
    // The top folder itself is not in the folder count: a folder holding one subfolder with two
    // files gives folders = 1, files = 2.
    TreeCounters counters_;
    // Names met below the top in Lenient mode, whether counted or skipped; stays 0 in Strict mode.
    std::uint64_t visited_ = 0;
};

// Each call builds its own walker, so counts start from zero. AT_FDCWD matters just for a relative
// path; deeper entries go through their parent's descriptor.
Result<TreeCounters> walk_tree(const fs::path& path, TreeWalk mode) {
    TreeWalker walker(mode);
    VANTAREL_TRY(walker.measure(AT_FDCWD, path.string(), true));
    return walker.counters();
}

// Milliseconds since the epoch, or none before it or beyond a signed 64-bit count.
std::optional<std::int64_t> unix_millis(std::int64_t seconds, std::uint32_t nanoseconds) {
    if (seconds < 0) return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t sub = static_cast<std::int64_t>(nanoseconds / 1'000'000);
    // Tested before multiplying, since signed overflow is undefined. 12 s and 345,678,901 ns give
    // sub = 345 and the result 12345.
    if (seconds > (kMax - sub) / 1000) return std::nullopt;
    return seconds * 1000 + sub;
}

std::optional<std::int64_t> unix_millis(const struct statx_timestamp& t) {
    return unix_millis(static_cast<std::int64_t>(t.tv_sec), t.tv_nsec);
}

// Changes the bytes a to z and leaves the rest alone, so multi-byte UTF-8 characters stay intact
// and the locale plays no part.
std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// Sorts by byte value, so "B" comes before "a". A failed listing passes through with its errno.
Expected<std::vector<std::string>, int> list_sorted_names(int folder_fd) {
    auto names = list_names(folder_fd);
    if (names) std::sort(names->begin(), names->end());
    return names;
}

Result<TreeCounters> measure_managed_tree(const fs::path& path) { return walk_tree(path, TreeWalk::Strict); }

// Looks at the last dot of the file name: "a.tar.gz" gives ".gz", while "README", ".profile" and
// "name." give none. An extension that is not valid UTF-8 also gives none.
std::optional<std::string> extension_with_dot(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string extension = name.substr(dot + 1);
    if (extension.empty() || !util::is_valid_utf8(extension)) return std::nullopt;
    return "." + extension;
}

Result<records::EntryPropertiesDto> collect_entry_properties(const fs::path& path, bool is_file,
                                                             std::string_view location, bool managed_root,
                                                             TreeWalk walk) {
    // The entry itself is read, not a link's target. statx is used because it can also report the
    // creation time.
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return io_failure(errno);
    if (S_ISLNK(st.stx_mode)) return fail(ErrorKind::ManagedLinkBlocked);
    const bool is_directory = S_ISDIR(st.stx_mode);
    // A pipe, socket or device is neither of the two kinds a source can be.
    if (is_file ? !S_ISREG(st.stx_mode) : !is_directory) return fail(ErrorKind::InvalidEntry);

    TreeCounters counters;
    if (is_directory) {
        counters = VANTAREL_TRY(walk_tree(path, walk));
    } else {
        counters.bytes = st.stx_size;
    }

    const std::string file_name = path.filename().string();
    // A path that ends in a slash has no file name.
    if (file_name.empty()) return fail(ErrorKind::InvalidEntry);
    // Decoding comes first, so that the cut counts whole characters rather than bytes. Only the
    // displayed name is altered; the extension and the hidden flag use the name as stored.
    std::string shown = util::replace_control_characters(
        util::truncate_scalars(util::utf8_lossy(file_name), kDisplayNameLimit), kReplacementCharacter);
    if (util::trim_white_space(shown).empty()) return fail(ErrorKind::InvalidEntry);

    records::EntryPropertiesDto out;
    out.name = std::move(shown);
    out.kind = is_file ? records::ManagedEntryKind::File : records::ManagedEntryKind::Directory;
    if (is_file) {
        out.extension = extension_with_dot(path);
        // ".pdf" becomes "PDF file"; a file without a usable extension is just "File".
        out.type_name = out.extension ? upper_ascii(out.extension->substr(1)) + " file" : std::string("File");
    } else {
        out.type_name = "File folder";
    }
    out.relative_location = std::string(location);
    out.size_bytes = counters.bytes;
    out.file_count = is_file ? 0 : counters.files;
    out.folder_count = is_file ? 0 : counters.folders;
    // Not every file system records a creation time; the mask tells whether the field was filled
    // in.
    if (st.stx_mask & STATX_BTIME) out.created_at = unix_millis(st.stx_btime);
    out.modified_at = unix_millis(st.stx_mtime);
    out.accessed_at = unix_millis(st.stx_atime);
    // This platform's forms of the two attributes: no write permission for the owner, and a dot name.
    out.read_only = (st.stx_mode & S_IWUSR) == 0;
    // front() needs a non-empty name, which the check above ensures.
    out.hidden = file_name.front() == '.';
    out.managed_root = managed_root;
    return out;
}

Result<records::EntryPropertiesDto> managed_entry_properties(const fs::path& managed_root, const fs::path& path,
                                                             bool is_file) {
    const fs::path canonical = VANTAREL_TRY(resolve_managed_path(managed_root, path, true));
    if (!canonical.has_parent_path()) return fail(ErrorKind::ManagedRootMismatch);
    const bool is_root = canonical == managed_root;
    std::string location = "Documents";
    if (!is_root) {
        // Walks root and parent side by side, so "/m/ab" is not taken to lie below "/m/a".
        // Afterwards below points at the first component under the root: for root "/m" and entry
        // "/m/a/b.txt" that is "a", and an entry directly in the root has none.
        const fs::path parent = canonical.parent_path();
        auto below = parent.begin();
        for (auto root_part = managed_root.begin(); root_part != managed_root.end(); ++root_part, ++below)
            if (below == parent.end() || *below != *root_part) return fail(ErrorKind::ManagedRootMismatch);
        location = "Vantarel workspace";
        for (; below != parent.end(); ++below) {
            const std::string component = below->string();
            if (component.empty() || component == "." || component == ".." || component == "/")
                return fail(ErrorKind::ManagedRootMismatch);
            // Builds display text, not a usable path: the example above gives "Vantarel
            // workspace\a".
            location += "\\" + util::utf8_lossy(component);
        }
    }
    return collect_entry_properties(canonical, is_file, location, is_root, TreeWalk::Strict);
}

}  // namespace vantarel::storage
