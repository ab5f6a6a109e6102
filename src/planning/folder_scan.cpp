/*
 * Turns a folder on disk into a flat node table, with rooms and loose entries referring to nodes
 * by index. scan_folder_tree reads the top level and one level below it through open directory
 * descriptors. Anything deeper goes through summarize_folder and walk_folder_subtree, which fold a
 * subtree into FolderStats, and those statistics then decide a box's size, category and time. One
 * Counters object runs through a whole tree scan, so the entry limit and the skipped total cover
 * all depths together. scan_listed_entries builds the same kind of node for items outside the
 * folder, and verify_scanned_entry_unchanged later compares a node with the disk again.
 */
#include "planning/folder_scan.hpp"

#include "managed_fs/managed_paths.hpp"
#include "platform/file_identity.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "planning/name_order.hpp"
#include "rules/user_text.hpp"
#include "util/saturating.hpp"
#include "util/unicode.hpp"

namespace vantarel::planning {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

using util::saturating_add;

// Changes only the bytes A to Z, whatever the locale, so multi-byte UTF-8 sequences in a name come
// through intact.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    // The length test must come first: with a shorter s the subtraction would wrap round and
    // substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Sole owner of a file descriptor, closed on destruction; -1 means it holds none. It can be moved
// into a new Fd but not assigned, so a live descriptor is never overwritten and leaked.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left at -1, so the descriptor is closed once, by the new owner.
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    Fd(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Opens one name relative to an already open parent, so a rename further up the path cannot lead
// elsewhere. O_NOFOLLOW makes the open fail when the name is a symbolic link, and O_DIRECTORY when
// it is anything but a folder. Callers must test valid() on the result.
Fd open_folder_at(int parent, const char* name) {
    return Fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Milliseconds since 1970, rounded down: 12 s and 345,678,901 ns give 12,345. Times before 1970
// give no value.
std::optional<std::int64_t> modified_millis(const struct stat& st) {
    if (st.st_mtim.tv_sec < 0) return std::nullopt;
    const std::int64_t s = st.st_mtim.tv_sec;
    // Leaves room for the multiplication by 1000 and up to 999 added milliseconds, so the sum
    // below cannot overflow.
    if (s > std::numeric_limits<std::int64_t>::max() / 1000 - 1) return std::nullopt;
    return s * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

// The path must already be canonical and st must describe that same entry, since the two are
// stored together as its identity. The display name is what follows the last slash: "/data/Notes"
// gives "Notes".
SourceLocation location_of(const std::string& canonical_path, const struct stat& st) {
    SourceLocation loc;
    const std::size_t slash = canonical_path.find_last_of('/');
    loc.display_name = slash == std::string::npos ? canonical_path : canonical_path.substr(slash + 1);
    loc.platform = platform::kLinuxPlatform;
    loc.native_locator = canonical_path;
    loc.locator_hash = platform::source_locator_hash(loc.platform, loc.native_locator);
    loc.file_identity_kind = platform::kLinuxIdentityKind;
    loc.device = static_cast<std::uint64_t>(st.st_dev);
    loc.inode = static_cast<std::uint64_t>(st.st_ino);
    return loc;
}

std::string join(const std::string& folder, std::string_view name) {
    std::string out = folder;
    // The root folder already ends in a slash, so "/" and "a" give "/a", not "//a".
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;  // from the listing; DT_UNKNOWN when the file system does not say
};

// The names in a folder in listing order, or the errno of the failure.
Expected<std::vector<Entry>, int> read_folder(int dir_fd) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate and the caller can go on using dir_fd for fstatat and openat. The duplicate shares
    // its read position with dir_fd, so a descriptor can be listed only once; a second call would
    // begin at the end.
    const int copy = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return Unexpected(errno);
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int e = errno;
        ::close(copy);
        return Unexpected(e);
    }
    std::vector<Entry> entries;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call because the work in the loop body may change it too.
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name != "." && name != "..") entries.push_back({std::string(name), d->d_type});
        errno = 0;
    }
    // Saved before closedir, which may overwrite errno. A failure midway discards the names read
    // so far, so callers never work with part of a listing.
    const int e = errno;
    ::closedir(dir);
    if (e != 0) return Unexpected(e);
    return entries;
}

// Whether a folder's listing shows a workspace root of its own (it holds the reserved metadata folder):
// its metadata folder, its device-local worlds and its Trash are then never offered as content.
bool shows_workspace_root(const std::vector<Entry>& listing) {
    std::vector<std::string> names;
    names.reserve(listing.size());
    for (const Entry& e : listing) names.push_back(e.name);
    return managed_fs::names_show_workspace_root(names);
}

bool entry_is_folder(int dir_fd, const Entry& e) {
    if (e.type == DT_DIR) return true;
    // A listed type is trusted to spare a system call; only DT_UNKNOWN needs the stat below. If
    // that stat fails the entry counts as no folder and sorts among the files.
    if (e.type != DT_UNKNOWN) return false;
    struct stat st;
    return ::fstatat(dir_fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Listing order: real folders first, then natural name order; equal names keep the system's order.
void sort_listing(int dir_fd, std::vector<Entry>& entries) {
    // The sort keys are worked out once per entry, so comparisons neither touch the disk nor
    // convert names again.
    struct Keyed {
        bool folder;
        std::string lowered;
        Entry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (Entry& e : entries) {
        const bool folder = entry_is_folder(dir_fd, e);
        std::string lowered = util::lowercase_full(util::utf8_lossy(e.name));
        // Both keys are taken from e before it is moved here; entries then holds emptied elements
        // until the last loop refills it in sorted order.
        keyed.push_back({folder, std::move(lowered), std::move(e)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.folder != b.folder) return a.folder;
        return compare_lowered_naturally(a.lowered, b.lowered) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].entry);
}

// Decides which top-level folders become a single box instead of a room: those whose name starts
// with a dot, and the build, dependency and system folders listed here. "Build" matches "build",
// as ASCII case is ignored. Deeper folders are not tested, since they are summarised anyway.
bool is_collapsed_folder_name(std::string_view name) {
    if (!name.empty() && name.front() == '.') return true;
    static constexpr std::string_view kNames[] = {"bin",          "obj",          "dist",
                                                  "build",        "target",       "__pycache__",
                                                  "node_modules", "$recycle.bin", "system volume information"};
    const std::string lower = ascii_lower(name);
    return std::find(std::begin(kNames), std::end(kNames), lower) != std::end(kNames);
}

// Expects the extension in lower case and without its dot. The table is built on the first call
// and kept; its keys are views of string literals, which live as long as the program. An extension
// that is not listed gives Other.
FileCategory lookup_extension(std::string_view ext) {
    static const std::unordered_map<std::string_view, FileCategory> table = [] {
        std::unordered_map<std::string_view, FileCategory> t;
        const auto add = [&](FileCategory c, std::initializer_list<std::string_view> exts) {
            for (auto e : exts) t.emplace(e, c);
        };
        add(FileCategory::Document, {"doc", "docx", "md", "odt", "rtf", "txt"});
        add(FileCategory::Spreadsheet, {"csv", "ods", "tsv", "xls", "xlsm", "xlsx"});
        add(FileCategory::Presentation, {"odp", "ppt", "pptx"});
        add(FileCategory::Pdf, {"pdf"});
        add(FileCategory::Image, {"bmp", "gif", "heic", "jpeg", "jpg", "png", "svg", "tif", "tiff", "webp"});
        add(FileCategory::Video, {"avi", "m4v", "mkv", "mov", "mp4", "webm", "wmv"});
        add(FileCategory::Audio, {"aac", "flac", "m4a", "mp3", "ogg", "wav", "wma"});
        add(FileCategory::Code, {"c",    "h",      "bash",  "cpp",  "cs",  "css", "go",  "hpp", "html", "java", "js",
                                 "json", "jsx",    "kt",    "kts",  "php", "ps1", "py",  "rb",  "rs",   "scss", "sh",
                                 "sql",  "svelte", "swift", "toml", "ts",  "tsx", "vue", "xml", "yaml", "yml"});
        add(FileCategory::Engineering,
            {"aml", "ap14", "ap15",  "ap16",  "awl",   "dgn",   "dwg",   "dxf",   "edb",    "elk",    "ema",  "epl",
             "iam", "ifc",  "iges",  "igs",   "ipt",   "rvt",   "s7p",   "scl",   "sldasm", "sldprt", "step", "stp",
             "tia", "udt",  "zap13", "zap14", "zap15", "zap16", "zap17", "zap18", "zap19",  "zap20",  "zw1"});
        add(FileCategory::Archive, {"7z", "bak", "bz2", "gz", "rar", "tar", "tgz", "xz", "zip"});
        add(FileCategory::Program, {"appx", "bin", "com", "dll", "dylib", "exe", "msi", "msix", "so", "sys"});
        return t;
    }();
    auto it = table.find(ext);
    return it == table.end() ? FileCategory::Other : it->second;
}

// With at least one counted file the time is the newest among them, or none if no file had a
// usable time. A folder that holds only folders has no time, and one without any counted item
// falls back to its own modification time.
std::optional<std::int64_t> node_time(const FolderStats& stats, const struct stat& own) {
    if (sum_category_counts(stats) > 0) return stats.latest_modified_at;
    if (stats.item_count > 0) return std::nullopt;
    return modified_millis(own);
}

// Running totals for one scan, passed by reference through every level of the walk.
struct Counters {
    std::uint64_t seen = 0;
    std::uint64_t skipped = 0;
    // Must be called for each entry before any filtering, so that skipped entries also use up the
    // limit. Entry 100,000 still passes and entry 100,001 fails.
    Result<void> see() {
        ++seen;
        if (seen > kMaxScannedEntries) return Unexpected(CoreError(ErrorKind::FolderWorldTooLarge));
        return {};
    }
    void skip() { skipped = saturating_add(skipped, 1); }
};

// Statistics of everything below an open folder. Order does not matter here: every entry is counted
// and the statistics are sums and maxima, so the listing is not sorted.
Result<FolderStats> walk_folder_subtree(int dir_fd, Counters& counters) {
    auto entries = read_folder(dir_fd);
    if (!entries) return Unexpected(CoreError::io(IoError::from_errno(entries.error())));
    FolderStats stats;
    for (const Entry& e : *entries) {
        if (auto seen = counters.see(); !seen) return Unexpected(std::move(seen).error());
        // The listing's type saves a stat for folders. File systems that report DT_UNKNOWN reach
        // the S_ISDIR branch further down, which treats a folder in the same way.
        if (e.type == DT_DIR) {
            Fd child = open_folder_at(dir_fd, e.name.c_str());
            if (!child.valid()) {
                counters.skip();
                continue;
            }
            auto sub = walk_folder_subtree(child.get(), counters);
            if (!sub) {
                // Passing the limit has to end the whole scan, so this error travels up through
                // every level. Any other error means that the subfolder itself could not be
                // listed; it is then counted as one skipped entry and adds nothing to the
                // statistics.
                if (sub.error().kind() == ErrorKind::FolderWorldTooLarge) return Unexpected(std::move(sub).error());
                counters.skip();
                continue;
            }
            merge_folder_stats(stats, *sub);
            continue;
        }
        if (e.type != DT_REG && e.type != DT_UNKNOWN) {  // links, FIFOs, sockets, devices
            counters.skip();
            continue;
        }
        struct stat st;
        if (::fstatat(dir_fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            counters.skip();
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            Fd child = open_folder_at(dir_fd, e.name.c_str());
            // A failed open is turned into an error result, so that it shares the skip path below
            // with a failed listing.
            auto sub = child.valid() ? walk_folder_subtree(child.get(), counters)
                                     : Result<FolderStats>(Unexpected(CoreError(ErrorKind::Io)));
            if (!sub) {
                if (sub.error().kind() == ErrorKind::FolderWorldTooLarge) return Unexpected(std::move(sub).error());
                counters.skip();
                continue;
            }
            merge_folder_stats(stats, *sub);
            continue;
        }
        // The type is tested again because an entry listed as DT_UNKNOWN may turn out to be a link
        // or a device.
        if (!S_ISREG(st.st_mode) || is_ignored_file_name(e.name)) {
            counters.skip();
            continue;
        }
        add_file_to_folder_stats(stats, file_category_of(e.name), static_cast<std::uint64_t>(st.st_size),
                                 modified_millis(st));
    }
    return stats;
}

// The raw statistics travel with the finished node because a room must merge them into its own
// totals; the node keeps only the size, category and time derived from them.
struct Summary {
    ScannedNode node;
    FolderStats stats;
};

// Reduces the folder `name` inside parent_fd to one node. st must be the caller's stat of that
// folder: it supplies the identity, and the time when the folder proves empty. Entries seen below
// count towards the caller's limit.
Result<Summary> summarize_folder(int parent_fd, const std::string& canonical_path, const std::string& name,
                                 const struct stat& st, Counters& counters) {
    Fd dir = open_folder_at(parent_fd, name.c_str());
    if (!dir.valid()) return Unexpected(CoreError::io(IoError::last_os_error()));
    auto stats = walk_folder_subtree(dir.get(), counters);
    if (!stats) return Unexpected(std::move(stats).error());
    Summary s;
    s.node.canonical_path = canonical_path;
    s.node.source = location_of(canonical_path, st);
    s.node.is_file = false;
    s.node.size = folder_box_size(*stats);
    s.node.category = dominant_category(*stats);
    s.node.modified_at = node_time(*stats, st);
    s.stats = std::move(*stats);
    return s;
}

ScannedNode make_file_entry(const std::string& canonical_path, std::string_view name, const struct stat& st) {
    ScannedNode node;
    node.canonical_path = canonical_path;
    node.source = location_of(canonical_path, st);
    node.is_file = true;
    node.category = file_category_of(name);
    node.size = file_box_size(static_cast<std::uint64_t>(st.st_size));
    node.modified_at = modified_millis(st);
    return node;
}

// Only the two permission errors are told apart; every other cause, a missing folder included,
// becomes InvalidFolder.
ErrorKind folder_error_kind(int error) {
    return error == EACCES || error == EPERM ? ErrorKind::PermissionDenied : ErrorKind::InvalidFolder;
}

Result<std::string> canonical(const std::string& path) {
    // Given a null buffer, realpath allocates the result itself, so it has to be released with
    // free once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return Unexpected(CoreError(folder_error_kind(errno)));
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Splits a canonical path into its folder and last name, for opening it with O_NOFOLLOW.
std::pair<std::string, std::string> split_parent(const std::string& path) {
    // "/a/b" gives "/a" and "b"; "/a" gives "/" and "a", since cutting at slash 0 would leave an
    // empty parent; a bare "a" gives "." and "a".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

FileCategory file_category_of(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    // A leading dot marks a hidden name, not an extension, so ".bashrc" is Other. Only the last
    // extension counts: "x.tar.gz" is looked up as "gz".
    if (dot == std::string_view::npos || dot == 0) return FileCategory::Other;
    const std::string_view ext = name.substr(dot + 1);
    // No extension in the table is longer than six bytes, so longer ones are turned away before
    // the lookup.
    if (ext.empty() || ext.size() > 6 || !util::is_valid_utf8(ext)) return FileCategory::Other;
    return lookup_extension(ascii_lower(ext));
}

// Such files get no box and are left out of the statistics; callers count them as skipped. The
// fixed names and endings ignore ASCII case, while the editor-file check receives the name in its
// original case.
bool is_ignored_file_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return lower == "desktop.ini" || lower == "thumbs.db" || lower == ".ds_store" || ends_with(lower, ".tmp") ||
           ends_with(lower, ".part") || ends_with(lower, ".crdownload") ||
           is_transient_editor_file_name(util::utf8_lossy(name));
}

// Upper bounds are inclusive: exactly 1 MiB is still Normal and one byte more is Wide.
BoxSize file_box_size(std::uint64_t bytes) {
    if (bytes <= kMiB) return BoxSize::Normal;
    if (bytes <= 100 * kMiB) return BoxSize::Wide;
    if (bytes <= 1024 * kMiB) return BoxSize::Deep;
    return BoxSize::Large;
}

// Grades the item count and the total bytes from 0 to 3 and lets the higher grade decide. 60 items
// with 500 KiB grade 2 and 0, which gives Deep; 3 items with 2 GiB grade 0 and 3, which gives
// Large.
BoxSize folder_box_size(const FolderStats& s) {
    const int items = s.item_count < 10 ? 0 : s.item_count < 50 ? 1 : s.item_count >= 250 ? 3 : 2;
    const int bytes = s.total_bytes <= kMiB ? 0 : s.total_bytes <= 100 * kMiB ? 1 : s.total_bytes > 1024 * kMiB ? 3 : 2;
    static constexpr BoxSize kBySize[] = {BoxSize::Normal, BoxSize::Wide, BoxSize::Deep, BoxSize::Large};
    return kBySize[std::max(items, bytes)];
}

void add_file_to_folder_stats(FolderStats& s, FileCategory category, std::uint64_t bytes,
                              std::optional<std::int64_t> modified_at) {
    s.item_count = saturating_add(s.item_count, 1);
    s.total_bytes = saturating_add(s.total_bytes, bytes);
    // The map creates a missing category with a count of zero, so the first file of a category
    // brings it to 1.
    auto& count = s.category_counts[category];
    count = saturating_add(count, 1);
    // Without an earlier time, value_or supplies the new one, so the maximum is the new time
    // itself. A file without a time leaves the stored one alone.
    if (modified_at) s.latest_modified_at = std::max(s.latest_modified_at.value_or(*modified_at), *modified_at);
}

void merge_folder_stats(FolderStats& parent, const FolderStats& child) {
    // The child folder counts as an item itself: one holding 3 files adds 4. Category counts take
    // in files only, so item_count can be larger than their sum.
    parent.item_count = saturating_add(saturating_add(parent.item_count, 1), child.item_count);
    parent.total_bytes = saturating_add(parent.total_bytes, child.total_bytes);
    for (const auto& [category, count] : child.category_counts) {
        auto& mine = parent.category_counts[category];
        mine = saturating_add(mine, count);
    }
    if (child.latest_modified_at)
        parent.latest_modified_at =
            std::max(parent.latest_modified_at.value_or(*child.latest_modified_at), *child.latest_modified_at);
}

std::uint64_t sum_category_counts(const FolderStats& s) {
    std::uint64_t total = 0;
    for (const auto& entry : s.category_counts) total = saturating_add(total, entry.second);
    return total;
}

// A category dominates only with more than half of the files: 3 of 5 is enough, 2 of 4 is not and
// gives Other. Tied leaders can never pass that test, so it does not matter which one max_element
// picks. No files at all gives Empty.
FileCategory dominant_category(const FolderStats& s) {
    const std::uint64_t files = sum_category_counts(s);
    if (files == 0) return FileCategory::Empty;
    const auto best = std::max_element(s.category_counts.begin(), s.category_counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // Twice the count, without overflow: count > files - count.
    return best->second > files - best->second ? best->first : FileCategory::Other;
}

Result<SourceLocation> resolve_source_locator(const std::string& path, bool is_file) {
    const platform::ResolvedSourceLocator resolved = VANTAREL_TRY(platform::resolve_source_locator(path, is_file));
    struct stat st {};
    if (::lstat(resolved.native_locator.c_str(), &st) != 0)
        return Unexpected(CoreError(is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder));
    // Named like every scanned node (the whole last component): the scan's world name is checked from it.
    return location_of(resolved.native_locator, st);
}

Result<ScannedFolderTree> scan_folder_tree(const std::string& folder, bool skip_reserved_names) {
    struct stat root_st;
    // lstat looks at the chosen path itself, so a symbolic link to a folder is refused here as
    // InvalidFolder.
    if (::lstat(folder.c_str(), &root_st) != 0) return Unexpected(CoreError(folder_error_kind(errno)));
    if (!S_ISDIR(root_st.st_mode)) return Unexpected(CoreError(ErrorKind::InvalidFolder));
    auto root_location = resolve_source_locator(folder, false);
    if (!root_location) return Unexpected(std::move(root_location).error());
    // Checked before anything is listed, so a folder whose name cannot serve as a world name fails
    // without a scan.
    auto world_name = rules::validate_world_name(root_location->display_name);
    if (!world_name) return Unexpected(std::move(world_name).error());

    const std::string& root = root_location->native_locator;
    const auto [root_parent, root_name] = split_parent(root);
    // Opening the parent first lets the root be opened by its last name. If the parent may not be
    // read, the root is opened by its full path instead, again refusing a link as the last
    // component.
    Fd parent_fd(::open(root_parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd root_fd = parent_fd.valid() ? open_folder_at(parent_fd.get(), root_name.c_str())
                                   : Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root_fd.valid()) return Unexpected(CoreError(folder_error_kind(errno)));
    auto listing = read_folder(root_fd.get());
    if (!listing) return Unexpected(CoreError(folder_error_kind(listing.error())));
    sort_listing(root_fd.get(), *listing);

    ScannedFolderTree tree;
    tree.world_name = std::move(*world_name);
    Counters counters;
    const auto skipped = [&] { counters.skip(); };

    // The caller can demand that the workspace's own names are left out; otherwise the listing
    // decides whether the root is a workspace.
    const bool root_is_workspace = skip_reserved_names || shows_workspace_root(*listing);
    for (const Entry& e : *listing) {
        if (auto seen = counters.see(); !seen) return Unexpected(std::move(seen).error());
        if (root_is_workspace && managed_fs::is_workspace_own_name(e.name)) {
            skipped();
            continue;
        }
        struct stat st;
        // The stat does not follow links, so a link is neither a regular file nor a folder here
        // and is skipped along with FIFOs, sockets and devices.
        if (::fstatat(root_fd.get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            skipped();
            continue;
        }
        const std::string path = join(root, e.name);
        if (S_ISREG(st.st_mode)) {
            if (is_ignored_file_name(e.name)) {
                skipped();
                continue;
            }
            // The index is taken before the push, when the current size is the position the new
            // node will get. The same order is needed wherever an index is stored below.
            tree.top_level_files.push_back(tree.nodes.size());
            tree.nodes.push_back(make_file_entry(path, e.name, st));
            continue;
        }
        if (is_collapsed_folder_name(e.name)) {
            auto summary = summarize_folder(root_fd.get(), path, e.name, st, counters);
            if (!summary) {
                if (summary.error().kind() == ErrorKind::FolderWorldTooLarge)
                    return Unexpected(std::move(summary).error());
                skipped();
                continue;
            }
            tree.collapsed_folders.push_back(tree.nodes.size());
            tree.nodes.push_back(std::move(summary->node));
            continue;
        }

        // A room: the folder's own node, then its direct children in listing order.
        Fd room_fd = open_folder_at(root_fd.get(), e.name.c_str());
        // Opening and listing both come before the folder's node is added, so a room that cannot
        // be read leaves nothing in the tree.
        if (!room_fd.valid()) {
            skipped();
            continue;
        }
        auto children = read_folder(room_fd.get());
        if (!children) {
            skipped();
            continue;
        }
        sort_listing(room_fd.get(), *children);
        // Kept as an index because adding the children can reallocate nodes and would invalidate a
        // reference.
        const std::size_t folder_index = tree.nodes.size();
        ScannedNode folder_node;
        folder_node.canonical_path = path;
        folder_node.source = location_of(path, st);
        // Provisional, like the default size: category, size and time are set after the loop, once
        // the children's statistics are known.
        folder_node.category = FileCategory::Empty;
        tree.nodes.push_back(std::move(folder_node));
        ScannedRoom room;
        room.folder_node = folder_index;
        FolderStats stats;
        // A room that is a workspace (the one this program keeps, found inside the chosen folder) shows
        // the user's items only.
        const bool room_is_workspace = shows_workspace_root(*children);
        for (const Entry& child : *children) {
            if (auto seen = counters.see(); !seen) return Unexpected(std::move(seen).error());
            if (room_is_workspace && managed_fs::is_workspace_own_name(child.name)) {
                skipped();
                continue;
            }
            struct stat cst;
            if (::fstatat(room_fd.get(), child.name.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0 ||
                !(S_ISREG(cst.st_mode) || S_ISDIR(cst.st_mode))) {
                skipped();
                continue;
            }
            const std::string child_path = join(path, child.name);
            if (S_ISDIR(cst.st_mode)) {
                auto summary = summarize_folder(room_fd.get(), child_path, child.name, cst, counters);
                if (!summary) {
                    if (summary.error().kind() == ErrorKind::FolderWorldTooLarge)
                        return Unexpected(std::move(summary).error());
                    skipped();
                    continue;
                }
                // The room's totals cover its whole depth: the child folder itself, and everything
                // counted below it.
                merge_folder_stats(stats, summary->stats);
                room.child_nodes.push_back(tree.nodes.size());
                tree.nodes.push_back(std::move(summary->node));
                continue;
            }
            if (is_ignored_file_name(child.name)) {
                skipped();
                continue;
            }
            ScannedNode file = make_file_entry(child_path, child.name, cst);
            add_file_to_folder_stats(stats, file.category, static_cast<std::uint64_t>(cst.st_size), file.modified_at);
            room.child_nodes.push_back(tree.nodes.size());
            tree.nodes.push_back(std::move(file));
        }
        // This reference is safe to hold because no further node is added while it is in use.
        ScannedNode& node = tree.nodes[folder_index];
        node.category = dominant_category(stats);
        node.size = folder_box_size(stats);
        node.modified_at = node_time(stats, st);
        room.name = node.source.display_name;
        room.dominant_category = node.category;
        tree.rooms.push_back(std::move(room));
    }
    // Copied last, so it includes the entries skipped inside summarised folders.
    tree.skipped_entries = counters.skipped;
    return tree;
}

// Results keep the order of the items, and repeated items stay repeated. The first item that fails
// ends the call with an error, so the caller gets a result for every item or none.
Result<std::vector<ListedItemNode>> scan_listed_entries(std::vector<ListedItem> items, const std::string& folder) {
    auto folder_canonical = canonical(folder);
    if (!folder_canonical) return Unexpected(std::move(folder_canonical).error());
    std::vector<ListedItemNode> out;
    for (ListedItem& item : items) {
        char* resolved = ::realpath(item.path.c_str(), nullptr);
        if (!resolved) return Unexpected(CoreError(ErrorKind::FolderWorldChanged));
        const std::string path(resolved);
        std::free(resolved);
        const std::string& base = *folder_canonical;
        // The character after the base must be a slash: with base "/a/b", "/a/b/c" is inside but
        // "/a/bc" is not. The root is a special case because it already ends in its slash.
        // Indexing is valid, as a path that starts with the base and differs from it is longer.
        const bool inside = path == base || (path.starts_with(base) && (base == "/" || path[base.size()] == '/'));
        if (inside) {
            out.push_back({std::move(item), std::nullopt});
            continue;
        }
        struct stat st;
        // The first lstat examines the path as listed, to refuse an item that is itself a link.
        // The last one refills st from the resolved path, which is the path the node is built
        // from.
        if (::lstat(item.path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || ::lstat(path.c_str(), &st) != 0)
            return Unexpected(CoreError(ErrorKind::FolderWorldChanged));
        const auto [parent, name] = split_parent(path);
        ScannedNode node;
        if (S_ISDIR(st.st_mode)) {
            Fd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!parent_fd.valid()) return Unexpected(CoreError(ErrorKind::FolderWorldChanged));
            // New for each item, so the entry limit applies to every listed folder separately, not
            // to their sum.
            Counters counters;
            auto summary = summarize_folder(parent_fd.get(), path, name, st, counters);
            if (!summary) return Unexpected(std::move(summary).error());
            node = std::move(summary->node);
        } else {
            node = make_file_entry(path, name, st);
        }
        // The label is copied while item is still whole; the push below moves item away.
        node.label = item.label;
        node.managed_reference = true;
        out.push_back({std::move(item), std::move(node)});
    }
    return out;
}

// Compares where the entry is and which file it is, not its content: a file edited in place still
// passes, while one replaced by another with a new inode fails.
Result<void> verify_scanned_entry_unchanged(const ScannedNode& node) {
    struct stat st;
    if (::lstat(node.canonical_path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return Unexpected(CoreError(ErrorKind::FolderWorldChanged));
    // Any failure to resolve the path, a changed type included, is reported as FolderWorldChanged
    // like a differing location.
    auto now = resolve_source_locator(node.canonical_path, node.is_file);
    if (!now || !(*now == node.source)) return Unexpected(CoreError(ErrorKind::FolderWorldChanged));
    return {};
}

}  // namespace vantarel::planning
