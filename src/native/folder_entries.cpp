#include "native/folder_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <system_error>

#include "error/io_error.hpp"
#include "managed_fs/managed_paths.hpp"
#include "native/display_names.hpp"
#include "planning/folder_scan.hpp"
#include "records/commands/folder_view.hpp"
#include "storage/boxes/boxes.hpp"
#include "util/base64.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"

namespace vantarel::native {
namespace {

namespace fs = std::filesystem;

inline constexpr std::size_t kPreviewsPerPage = 24;
inline constexpr std::uint64_t kGenerationCheckMask = 0xFF;  // every 256 entries, the first included

// Not found → EntryMissing, access refused → PermissionDenied, anything else → Io.
Unexpected<CoreError> entry_failure(int errno_value) {
    if (errno_value == ENOENT || errno_value == ENOTDIR) return fail(ErrorKind::EntryMissing);
    if (errno_value == EACCES || errno_value == EPERM) return fail(ErrorKind::PermissionDenied);
    return Unexpected(CoreError::io(IoError::from_errno(errno_value)));
}

Unexpected<CoreError> entry_failure(const std::error_code& code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        return entry_failure(code.value());
    }
    return Unexpected(CoreError::io(IoError::from_error_code(code)));
}

Result<struct stat> own_metadata(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return entry_failure(errno);
    return info;
}

Result<fs::path> canonical_path(const fs::path& path) {
    std::error_code code;
    fs::path canonical = fs::canonical(path, code);
    if (code) return entry_failure(code);
    return canonical;
}

// Whole milliseconds since the Unix epoch; none before 1970 or beyond a signed 64-bit value.
std::optional<std::int64_t> modified_millis(const struct stat& info) {
    const auto seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    if (seconds < 0 || seconds > std::numeric_limits<std::int64_t>::max() / 1000 - 1) return std::nullopt;
    return seconds * 1000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec) / 1'000'000;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool generation_moved(const std::optional<GenerationCheck>& check) {
    return check && check->counter && check->counter->load() != check->generation;
}

std::optional<std::string_view> preview_media_type(const fs::path& path) {
    std::string extension = path.extension().string();
    if (extension.size() < 2 || !util::is_valid_utf8(extension)) return std::nullopt;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "webp") return "image/webp";
    return std::nullopt;
}

// Reads a regular file of exactly `size` bytes, never through a link at its final component.
std::optional<std::string> read_exactly(const fs::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) == size;
    if (ok) {
        bytes.resize(size + 1);
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        ok = ok && filled == size;  // neither shorter nor grown since it was listed
        bytes.resize(filled);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

// The data URL of a small image file of the page, or none; never fails the page.
std::optional<std::string> preview_of(const ListedFolderEntry& item, const fs::path& root) {
    if (item.is_link || item.size_bytes < 1 || item.size_bytes > records::kMaxThumbnailBytes) return std::nullopt;
    std::error_code code;
    const fs::path canonical = fs::canonical(item.path, code);
    if (code || !managed_fs::path_relative_below(canonical, root)) return std::nullopt;
    struct stat info {};
    if (::lstat(canonical.c_str(), &info) != 0 || S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != item.size_bytes) {
        return std::nullopt;
    }
    const auto media_type = preview_media_type(item.path);
    if (!media_type) return std::nullopt;
    const auto bytes = read_exactly(canonical, item.size_bytes);
    if (!bytes) return std::nullopt;
    std::string url = "data:";
    url += *media_type;
    url += ";base64,";
    util::append_base64(url, util::as_bytes(*bytes));
    return url;
}

}  // namespace

std::string folder_entry_display_name(std::string_view raw_name) {
    std::string name = clean_display_text(raw_name, kFolderEntryNameScalars);
    if (util::trim_white_space(name).empty()) return std::string(kUnnamedFolderEntry);
    return name;
}

Result<fs::path> verify_directory_entry(const fs::path& root, const fs::path& path) {
    const auto info = VANTAREL_TRY(own_metadata(path));
    if (!S_ISDIR(info.st_mode)) return fail(ErrorKind::InvalidEntry);  // a link is not a directory here
    auto canonical = VANTAREL_TRY(canonical_path(path));
    if (!managed_fs::path_relative_below(canonical, root)) return fail(ErrorKind::EntryOutsideSource);
    return canonical;
}

Result<std::vector<ListedFolderEntry>> list_folder_entries(const fs::path& root, const fs::path& directory,
                                                           bool hide_reserved_names,
                                                           std::optional<GenerationCheck> check) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return entry_failure(errno);
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return entry_failure(error);
    }
    const bool at_root = hide_reserved_names && directory == root;

    std::vector<ListedFolderEntry> items;
    std::uint64_t count = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return entry_failure(errno);
            break;
        }
        const std::string_view raw_name = entry->d_name;
        if (raw_name == "." || raw_name == "..") continue;
        if ((count++ & kGenerationCheckMask) == 0 && generation_moved(check)) return fail(ErrorKind::EntryMissing);

        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // it vanished while we listed
            return entry_failure(errno);
        }
        if (at_root && managed_fs::is_reserved_managed_name(raw_name)) continue;
        const bool is_link = S_ISLNK(info.st_mode);
        const bool is_folder = S_ISDIR(info.st_mode);
        if (!is_folder && !is_link && planning::is_transient_editor_file_name(util::utf8_lossy(raw_name))) continue;

        ListedFolderEntry item;
        item.modified_at = modified_millis(info);
        item.path = directory / raw_name;
        item.name = folder_entry_display_name(raw_name);
        item.size_bytes = is_folder ? 0 : static_cast<std::uint64_t>(info.st_size);
        item.is_file = !is_folder;
        item.is_link = is_link;
        items.push_back(std::move(item));
    }

    std::vector<records::FolderEntryOrderItem> order_items;
    order_items.reserve(items.size());
    for (const auto& item : items) order_items.push_back({item.is_file, item.name});
    std::vector<ListedFolderEntry> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : records::folder_entry_order(order_items)) sorted.push_back(std::move(items[i]));
    return sorted;
}

Result<records::FolderViewDto> build_folder_view_page(FolderEntryRegistry& registry,
                                                      const std::atomic<std::uint64_t>& generation_counter,
                                                      const FolderViewRequest& request) {
    fs::path directory = request.root;
    if (request.directory_id) {
        auto entry = VANTAREL_TRY(
            resolve_folder_entry(registry, request.box_id, *request.directory_id, FolderEntryKind::Directory));
        directory = std::move(entry.path);
    }
    const fs::path root = VANTAREL_TRY(verify_directory_entry(request.root, request.root));
    directory = VANTAREL_TRY(verify_directory_entry(root, directory));

    const GenerationCheck check{&generation_counter, request.generation};
    auto items = VANTAREL_TRY(list_folder_entries(root, directory, request.hide_reserved_names, check));

    const auto window = records::folder_page_window(items.size(), request.page);
    if (generation_counter.load() != request.generation) return fail(ErrorKind::EntryMissing);
    const auto relative = managed_fs::path_relative_below(directory, root);
    if (!relative) return fail(ErrorKind::EntryOutsideSource);

    records::FolderViewDto view;
    view.box_id = request.box_id;
    view.directory_id = register_folder_entry(registry, request.box_id, FolderEntryKind::Directory, directory);

    std::size_t previews = 0;
    for (auto index = window.first; index < window.last; ++index) {
        const auto& item = items[index];
        if (!item.is_file) {
            view.folders.push_back(
                {register_folder_entry(registry, request.box_id, FolderEntryKind::Directory, item.path), item.name,
                 std::nullopt, item.modified_at});
            continue;
        }
        records::FileEntryDto file{register_folder_entry(registry, request.box_id, FolderEntryKind::File, item.path),
                                   item.name,
                                   item.size_bytes,
                                   item.modified_at,
                                   item.is_link,
                                   std::nullopt};
        if (!item.is_link && previews < kPreviewsPerPage) {
            file.thumbnail_data_url = preview_of(item, root);
            if (file.thumbnail_data_url) ++previews;
        }
        view.files.push_back(std::move(file));
    }

    fs::path crumb_path = root;
    view.breadcrumbs.push_back(
        {register_folder_entry(registry, request.box_id, FolderEntryKind::Directory, crumb_path), request.box_name});
    for (const auto& component : *relative) {
        crumb_path /= component;
        view.breadcrumbs.push_back(
            {register_folder_entry(registry, request.box_id, FolderEntryKind::Directory, crumb_path),
             folder_entry_display_name(component.string())});
    }
    if (view.breadcrumbs.size() >= 2) view.parent_id = view.breadcrumbs[view.breadcrumbs.size() - 2].id;

    view.page = window.page;
    view.page_count = window.page_count;
    view.total_entry_count = items.size();
    view.managed = request.managed;
    return view;
}

Result<std::uint32_t> resolve_managed_directory_entry(const fs::path& root, const fs::path& directory,
                                                      const fs::path& item_path, bool hide_reserved_names) {
    const auto listed = VANTAREL_TRY(verify_directory_entry(root, directory));
    const auto items = VANTAREL_TRY(list_folder_entries(root, listed, hide_reserved_names, std::nullopt));
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const ListedFolderEntry& item) { return item.path.compare(item_path) == 0; });
    if (found == items.end()) return fail(ErrorKind::EntryMissing);
    const auto page = static_cast<std::uint64_t>(found - items.begin()) / records::kFolderViewPageSize;
    if (page > std::numeric_limits<std::uint32_t>::max()) return fail(ErrorKind::InvalidEntry);
    return static_cast<std::uint32_t>(page);
}

Result<fs::path> open_workspace_directory(FolderEntryRegistry& registry, std::string_view box_id,
                                          std::string_view entry_id, const fs::path& root) {
    const auto entry = VANTAREL_TRY(resolve_folder_entry(registry, box_id, entry_id, FolderEntryKind::Directory));
    return verify_directory_entry(root, entry.path);
}

Result<fs::path> locate_file_entry_path(FolderEntryRegistry& registry, std::string_view box_id,
                                        const fs::path& box_folder, std::string_view entry_id) {
    const auto entry = VANTAREL_TRY(resolve_folder_entry(registry, box_id, entry_id, FolderEntryKind::File));
    if (!entry.path.has_parent_path() || !entry.path.has_filename()) return fail(ErrorKind::InvalidEntry);
    const auto parent = VANTAREL_TRY(canonical_path(entry.path.parent_path()));
    if (!managed_fs::path_relative_below(parent, box_folder)) return fail(ErrorKind::EntryOutsideSource);
    const auto info = VANTAREL_TRY(own_metadata(entry.path));
    if (S_ISDIR(info.st_mode)) return fail(ErrorKind::InvalidEntry);
    auto canonical = VANTAREL_TRY(canonical_path(entry.path));
    if (!managed_fs::path_relative_below(canonical, box_folder)) return fail(ErrorKind::EntryOutsideSource);
    return canonical;
}

Result<fs::path> resolve_box_entry_location(const storage::LocalState& state, FolderEntryRegistry& folder_entries,
                                            std::string_view box_id, std::string_view entry_id) {
    const storage::CheckedSource folder = VANTAREL_TRY(storage::resolve_box_folder_source(state, box_id));
    return locate_file_entry_path(folder_entries, box_id, folder.path, entry_id);
}

}  // namespace vantarel::native
