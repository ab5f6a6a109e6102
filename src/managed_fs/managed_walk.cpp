#include "managed_fs/managed_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "managed_fs/managed_path_rules.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "platform/source_locators.hpp"
#include "util/path_components.hpp"
#include "util/text_case.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

void count(std::uint64_t& counter) {
    if (counter < std::numeric_limits<std::uint64_t>::max()) ++counter;
}

// One opened folder below the root: its names and the open listing, through which each entry's
// metadata is read by name alone. An entry that cannot be read is dropped.
class Listing {
public:
    // As the folder lists them, or stably by their lower-cased text where the walk's output keeps the
    // listing's order among entries it does not otherwise order.
    enum class Order { AsListed, ByLowercasedName };

    static std::optional<Listing> read(platform::FileHandle folder, Order order) {
        Listing out;
        out.dir_.reset(::fdopendir(folder.get()));
        if (!out.dir_) return std::nullopt;
        folder.release();  // now owned by the listing
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(out.dir_.get());
            if (!entry) break;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            out.names_.emplace_back(name);
        }
        if (order == Order::ByLowercasedName) out.sort_by_lowercased_name();
        return out;
    }

    const std::vector<std::string>& names() const { return names_; }

    // The entry's own metadata, a link not followed. The folder was opened beneath the root without
    // links or mount crossing, and a single name cannot climb out of it.
    std::optional<struct stat> query(const std::string& name) const {
        struct stat info {};
        if (::fstatat(::dirfd(dir_.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return info;
    }

private:
    void sort_by_lowercased_name() {
        std::vector<std::pair<std::string, std::string>> keyed;
        keyed.reserve(names_.size());
        for (std::string& name : names_) keyed.emplace_back(util::lowercase_full(name), std::move(name));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) names_[i] = std::move(keyed[i].second);
    }

    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> dir_;
    std::vector<std::string> names_;
};

// A canonical path joined with one name: the name's canonical path when it is no link.
std::string joined(const std::string& folder, const std::string& name) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out += folder;
    if (out.empty() || out.back() != '/') out.push_back('/');
    out += name;
    return out;
}

std::string relative_text(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out.push_back('/');
        out += name;
    }
    return out;
}

// The walk's view of the root: its handle and device, and the entry test both walks share.
class RootView {
public:
    static Result<RootView> open(const fs::path& root, const std::optional<ManagedRootIdentity>& expected) {
        VANTAREL_TRY(validate_managed_root(root));
        RootView view;
        view.root_ = root;
        view.handle_ = platform::FileHandle(::open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!view.handle_.valid()) return Unexpected(CoreError::io(IoError::from_errno(errno)));
        struct stat info {};
        if (::fstat(view.handle_.get(), &info) != 0) return Unexpected(CoreError::io(IoError::from_errno(errno)));
        view.device_ = static_cast<std::uint64_t>(info.st_dev);
        if (expected &&
            (expected->device != view.device_ || expected->inode != static_cast<std::uint64_t>(info.st_ino)))
            return fail(ErrorKind::ManagedRootMismatch);
        return view;
    }

    const fs::path& root() const { return root_; }

    // The listing of a folder below the root, named by its path relative to the root ("" for the root
    // itself) and opened beneath the root; none when it cannot be opened.
    std::optional<Listing> list(const std::string& relative, Listing::Order order) const {
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        platform::FileHandle handle(relative.empty() ? platform::open_entry(root_.c_str(), flags)
                                                     : platform::open_beneath(handle_.get(), relative.c_str(), flags));
        if (!handle.valid()) return std::nullopt;
        return Listing::read(std::move(handle), order);
    }

    // The metadata of an entry below the root named by its whole path, links not followed; none when it
    // cannot be read or a link stands on the way.
    std::optional<struct stat> query(const fs::path& path) const {
        const auto names = util::components_below(path, root_);
        if (!names || names->empty()) return std::nullopt;
        platform::FileHandle handle(
            platform::open_beneath(handle_.get(), relative_text(*names).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!handle.valid()) return std::nullopt;
        struct stat info {};
        if (::fstat(handle.get(), &info) != 0) return std::nullopt;
        return info;
    }

    enum class Verdict { Record, Skip, Ignore };
    struct Tested {
        Verdict verdict = Verdict::Skip;
        bool is_file = false;
        SourceLocator locator;
    };

    // Steps after the exclusion test: metadata, links and special files, transient editor files, and the
    // locator. `canonical` is the parent's canonical path joined with `name`; `info` was read through a
    // handle confined to the root, so the path lies strictly inside it and names what `info` describes.
    Tested test(std::string canonical, std::string_view name, const std::optional<struct stat>& info) const {
        Tested out;
        if (!info) return out;
        const bool is_directory = S_ISDIR(info->st_mode);
        // A link, a special file or a folder on another device (a mount point) is never recorded.
        if (!is_directory && !S_ISREG(info->st_mode)) return out;
        if (static_cast<std::uint64_t>(info->st_dev) != device_) return out;
        out.is_file = !is_directory;
        if (out.is_file && platform::is_transient_editor_file_name(name)) {
            out.verdict = Verdict::Ignore;
            return out;
        }
        out.locator = platform::locator_of_canonical_path(std::move(canonical), out.is_file,
                                                          static_cast<std::uint64_t>(info->st_dev),
                                                          static_cast<std::uint64_t>(info->st_ino));
        out.verdict = Verdict::Record;
        return out;
    }

private:
    fs::path root_;
    platform::FileHandle handle_;
    std::uint64_t device_ = 0;
};

bool entry_order(const ScannedEntry& a, const ScannedEntry& b) {
    if (a.relative_depth != b.relative_depth) return a.relative_depth < b.relative_depth;
    return a.locator.display_name < b.locator.display_name;
}

// The leading bytes of a text or digest as a number that orders as the bytes do (zero-padded).
std::uint64_t leading_bytes(std::string_view bytes) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out = (out << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    return out;
}

// An entry's place in the whole walk's order, small enough that sorting touches no record unless two
// entries agree in their first 16 name bytes and first 8 hash bytes.
struct OrderKey {
    std::uint64_t depth = 0;
    std::uint64_t name_head = 0;  // name bytes 0-7
    std::uint64_t name_next = 0;  // name bytes 8-15
    std::uint64_t hash_head = 0;  // locator hash bytes 0-7
    std::uint32_t name_size = 0;
    std::uint32_t at = 0;  // the record's position
};

// The whole walk's order: entry_order, then the locator hash. It is total (the hash is the path's), so
// the order in which the walk met the entries does not matter. The records are large: their keys are
// sorted, and each record is moved once.
std::vector<ScannedEntry> in_full_walk_order(std::vector<ScannedEntry> entries) {
    std::vector<OrderKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SourceLocator& locator = entries[i].locator;
        const std::string_view name = locator.display_name;
        const std::string_view hash(reinterpret_cast<const char*>(locator.locator_hash.data()),
                                    locator.locator_hash.size());
        keys.push_back(OrderKey{
            entries[i].relative_depth, leading_bytes(name),
            leading_bytes(name.size() > 8 ? name.substr(8) : std::string_view()), leading_bytes(hash),
            static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), UINT32_MAX)), static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [&](const OrderKey& a, const OrderKey& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.name_head != b.name_head) return a.name_head < b.name_head;
        if (a.name_next != b.name_next) return a.name_next < b.name_next;
        // Equal heads of two names of at most 16 bytes and of equal size are equal names.
        if (a.name_size != b.name_size || a.name_size > 16) {
            const int names = entries[a.at].locator.display_name.compare(entries[b.at].locator.display_name);
            if (names != 0) return names < 0;
        }
        if (a.hash_head != b.hash_head) return a.hash_head < b.hash_head;
        return entries[a.at].locator.locator_hash < entries[b.at].locator.locator_hash;
    });
    std::vector<ScannedEntry> out;
    out.reserve(entries.size());
    for (const OrderKey& key : keys) out.push_back(std::move(entries[key.at]));
    return out;
}

// The positions of the entries whose key another entry has too. The keys are sorted by their leading
// bytes, beside their positions, so that only entries agreeing there are compared in full.
std::vector<bool> shared_keys(const std::vector<ScannedEntry>& entries) {
    struct KeyAt {
        std::uint64_t head = 0;
        std::uint32_t at = 0;
    };
    const auto head_of = [](const ManagedEntryKey& key) {
        return leading_bytes(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    };
    std::vector<KeyAt> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.push_back(KeyAt{head_of(entries[i].entry_key), static_cast<std::uint32_t>(i)});
    std::sort(keys.begin(), keys.end(), [&](const KeyAt& a, const KeyAt& b) {
        if (a.head != b.head) return a.head < b.head;
        return entries[a.at].entry_key < entries[b.at].entry_key;
    });
    std::vector<bool> shared(entries.size(), false);
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i - 1].head == keys[i].head && entries[keys[i - 1].at].entry_key == entries[keys[i].at].entry_key)
            shared[keys[i - 1].at] = shared[keys[i].at] = true;
    return shared;
}

}  // namespace

Result<ManagedRootIdentity> read_managed_root_identity(const fs::path& root) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) {
        // The workspace folder itself is gone (deleted, or its drive went away): the workspace is unavailable.
        if (errno == ENOENT || errno == ENOTDIR) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
        return Unexpected(CoreError::io(IoError::from_errno(errno)));
    }
    return ManagedRootIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Result<ManagedWalkResult> walk_managed_root(const fs::path& root, const KnownKeysByHash& known, bool apply_exclusions,
                                            const std::optional<ManagedRootIdentity>& expected) {
    const RootView view = VANTAREL_TRY(RootView::open(root, expected));
    ManagedWalkResult result;
    // Where each record's folder stands in the output, so that replaced keys reach what lies inside.
    std::vector<std::optional<std::size_t>> parent_of;
    std::vector<std::size_t> top_of;

    struct Item {
        std::string relative;  // below the root; empty for the root
        std::string canonical;
        std::uint64_t depth = 0;
        std::optional<std::size_t> record;  // none for the root
    };
    std::deque<Item> queue{Item{std::string(), root.native(), 0, std::nullopt}};
    while (!queue.empty()) {
        Item item = std::move(queue.front());
        queue.pop_front();
        const auto listing = view.list(item.relative, Listing::Order::AsListed);
        if (!listing) {
            count(result.skipped_entries);
            continue;
        }
        const std::uint64_t depth = item.depth + 1;
        for (const std::string& name : listing->names()) {
            if (result.entries.size() >= kMaxManagedWalkEntries) return fail(ErrorKind::ManagedOperationTooLarge);
            if (apply_exclusions && depth == 1 && is_excluded_from_managed_sync(root, root / name)) continue;
            RootView::Tested tested = view.test(joined(item.canonical, name), name, listing->query(name));
            if (tested.verdict == RootView::Verdict::Ignore) continue;
            if (tested.verdict == RootView::Verdict::Skip) {
                count(result.skipped_entries);
                continue;
            }
            ScannedEntry entry;
            entry.locator = std::move(tested.locator);
            entry.is_file = tested.is_file;
            entry.relative_depth = depth;
            const auto stored = known.find(entry.locator.locator_hash);
            entry.entry_key =
                stored != known.end() ? stored->second : derive_entry_identity_key(entry.locator, entry.is_file);
            const std::size_t index = result.entries.size();
            parent_of.push_back(item.record);
            top_of.push_back(item.record ? top_of[*item.record] : index);
            if (!tested.is_file) {
                if (depth >= kMaxManagedWalkDepth)
                    count(result.skipped_entries);
                else
                    queue.push_back(Item{item.relative.empty() ? name : item.relative + '/' + name,
                                         entry.locator.native_locator, depth, index});
            }
            result.entries.push_back(std::move(entry));
        }
    }

    // A key met more than once (the names of one hard-linked file, or a stored key reused for one path
    // that equals the identity key found at another) gives way to each entry's locator key.
    const std::vector<bool> shared = shared_keys(result.entries);
    for (std::size_t i = 0; i < result.entries.size(); ++i) {
        ScannedEntry& entry = result.entries[i];
        if (shared[i]) entry.entry_key = derive_entry_locator_key(entry.locator.locator_hash, entry.is_file);
    }
    for (std::size_t i = 0; i < result.entries.size(); ++i) {
        ScannedEntry& entry = result.entries[i];
        entry.top_level_key = result.entries[top_of[i]].entry_key;
        if (parent_of[i]) entry.parent_entry_key = result.entries[*parent_of[i]].entry_key;
    }
    result.entries = in_full_walk_order(std::move(result.entries));
    return result;
}

namespace {

// The changed-path walk: one visit per changed path, recursing into changed folders.
class ChangedPathWalk {
public:
    ChangedPathWalk(const RootView& view, const KnownKeysByPath& known) : view_(view), known_(known) {}

    // `info` is the entry's metadata as read through a handle confined to the root.
    Result<void> visit(const fs::path& path, const std::optional<struct stat>& info, std::uint64_t depth,
                       const std::optional<ManagedEntryKey>& parent_key,
                       const std::optional<ManagedEntryKey>& top_key) {
        if (is_excluded_from_managed_sync(view_.root(), path)) return {};
        if (result.entries.size() >= kMaxManagedWalkEntries) return fail(ErrorKind::ManagedOperationTooLarge);
        RootView::Tested tested = view_.test(path.native(), path.filename().native(), info);
        if (tested.verdict == RootView::Verdict::Ignore) return {};
        if (tested.verdict == RootView::Verdict::Skip) {
            count(result.skipped_entries);
            return {};
        }
        if (!visited_.insert(path).second) return {};
        ScannedEntry entry;
        entry.locator = std::move(tested.locator);
        entry.is_file = tested.is_file;
        entry.relative_depth = depth;
        const auto stored = known_.find(path);
        entry.entry_key =
            stored != known_.end() ? stored->second : derive_entry_identity_key(entry.locator, entry.is_file);
        entry.top_level_key = top_key ? *top_key : entry.entry_key;
        entry.parent_entry_key = parent_key;
        const ManagedEntryKey own = entry.entry_key;
        const ManagedEntryKey top = entry.top_level_key;
        result.entries.push_back(std::move(entry));
        if (tested.is_file || depth >= kMaxManagedWalkDepth) return {};
        const auto below = util::components_below(path, view_.root());
        const auto listing = below ? view_.list(relative_text(*below), Listing::Order::ByLowercasedName) : std::nullopt;
        if (!listing) {
            count(result.skipped_entries);
            return {};
        }
        for (const std::string& name : listing->names())
            VANTAREL_TRY(visit(path / name, listing->query(name), depth + 1, own, top));
        return {};
    }

    // The key the mirror knows the folder by: the stored one, else its identity key.
    std::optional<ManagedEntryKey> folder_key(const fs::path& path) const {
        if (const auto stored = known_.find(path); stored != known_.end()) return stored->second;
        auto locator = platform::resolve_source_locator(path, false);
        if (!locator) return std::nullopt;
        return derive_entry_identity_key(*locator, false);
    }

    // Whether the path or one of its folders was visited already.
    bool covered(const fs::path& path) const {
        fs::path prefix;
        for (const fs::path& part : path) {
            prefix /= part;
            if (visited_.count(prefix)) return true;
        }
        return false;
    }

    ManagedWalkResult result;

private:
    const RootView& view_;
    const KnownKeysByPath& known_;
    std::set<fs::path> visited_;
};

}  // namespace

Result<ManagedWalkResult> walk_managed_changed_paths(const fs::path& root, const std::vector<fs::path>& changed,
                                                     const KnownKeysByPath& known,
                                                     const std::optional<ManagedRootIdentity>& expected) {
    const RootView view = VANTAREL_TRY(RootView::open(root, expected));
    std::vector<fs::path> paths = collect_syncable_event_paths(changed, root);
    // Component-wise order puts a folder before everything inside it.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    ChangedPathWalk walk(view, known);
    for (const fs::path& path : paths) {
        if (walk.covered(path)) continue;
        const auto names = util::components_below(path, root);
        if (!names || names->empty()) continue;
        const std::uint64_t depth = names->size();
        if (depth > kMaxManagedWalkDepth) {
            count(walk.result.skipped_entries);
            continue;
        }
        const std::optional<ManagedEntryKey> parent_key =
            depth == 1 ? std::nullopt : walk.folder_key(path.parent_path());
        const std::optional<ManagedEntryKey> top_key =
            depth == 1 ? std::nullopt : walk.folder_key(root / names->front());
        VANTAREL_TRY(walk.visit(path, view.query(path), depth, parent_key, top_key));
    }
    std::stable_sort(walk.result.entries.begin(), walk.result.entries.end(), entry_order);
    return std::move(walk.result);
}

}  // namespace vantarel::managed_fs
