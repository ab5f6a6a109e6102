/*
 * Turns a file or folder source into a flat list of archive entries with path, size and on-disk
 * identity, reading each file in full for its digest. collect_included_source checks the source
 * itself, then hands a file straight to add_included_source_file, or a folder to a recursive walk
 * that calls the same function for the files it meets. The entry list and the budget pass through
 * every step, so limits and name collisions hold across sources when the caller gives the same
 * pair for each. An error stops the walk and leaves both partly filled.
 */
#include "package/export/included_content.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "error/storage_error.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "managed_fs/managed_paths.hpp"
#include "package/loaded_package.hpp"
#include "package/package_paths.hpp"
#include "package/world_locations.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"

namespace vantarel::package {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFingerprintBlock = 65'536;

CoreError io(std::string_view phase, std::string_view role, const fs::path& path, int error) {
    return CoreError(StorageIoError::for_path("export", phase, role, path, IoError::from_errno(error)));
}

// Takes the name for one entry; a name that another entry already takes on a case-insensitive file system
// is refused before anything is written, since no reader could tell the two apart.
Result<void> take_name(IncludedContentBudget& budget, std::string_view archive_path) {
    // Folder paths end in a slash and file paths do not, so the slash is dropped before comparing.
    // A folder "content/k/Docs/" and a file "content/k/docs" then give the same key, and the
    // second one is refused.
    std::string_view bare = archive_path;
    while (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
    if (!budget.taken_names.insert(windows_collision_key(bare)).second)
        return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
    return {};
}

// Called after an entry is added, so the limits themselves are still allowed: four files of
// 134,217,728 bytes make exactly 536,870,912 and pass, one more byte fails. Folders count as
// entries too.
Result<void> check_budget(const std::vector<IncludedSourceEntry>& entries, const IncludedContentBudget& budget) {
    if (entries.size() > kMaxExportContentEntries || budget.total_bytes > kMaxExportContentBytes)
        return Unexpected(CoreError(ErrorKind::WorldPackageTooLarge));
    return {};
}

// Adds the folder's own entry, lists its names, then handles them one by one, going down into
// subfolders. `folder` stays owned by the caller. `top` is set only for the source's root folder
// and is null in the recursion, which limits the filtering of names to the first level.
Result<void> collect_source_directory(int folder, const fs::path& folder_path, std::string_view archive_path,
                                      const IncludedSourceContent* top, const WalkedIdentity& walked,
                                      std::vector<IncludedSourceEntry>& entries, IncludedContentBudget& budget) {
    auto normalized = normalize_relative_location(archive_path);
    if (!normalized) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
    IncludedSourceEntry own;
    own.native_path = folder_path;
    own.archive_path = *normalized + "/";
    own.is_directory = true;
    own.identity = walked;
    VANTAREL_TRY(take_name(budget, own.archive_path));
    // The folder goes in before its children, so a parent precedes its contents in the list.
    entries.push_back(std::move(own));
    budget.directory_count = saturating_add(budget.directory_count, 1);
    VANTAREL_TRY(check_budget(entries, budget));

    // fdopendir takes over the descriptor it is given, and closedir closes it. The duplicate keeps
    // `folder` open for the lookups below; both share one read position, hence the rewind.
    const int listing = ::dup(folder);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        const int error = errno;
        if (listing >= 0) ::close(listing);
        return Unexpected(io("enumerate_source_directory", "included source directory", folder_path, error));
    }
    ::rewinddir(dir);
    // Names are gathered first, so the listing is closed before the walk goes deeper and a level
    // of nesting holds just one open descriptor.
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // is cleared before the call and saved before closedir can change it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                return Unexpected(io("read_source_directory_entry", "included source directory", folder_path, error));
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // readdir promises no order. Sorting makes the same tree give the same list; comparison is by
    // byte, so "B.txt" comes before "a.txt".
    std::sort(names.begin(), names.end());
    // A source that is a workspace root carries only the user's content; folders below are ordinary.
    if (top) {
        managed_fs::leave_out_workspace_own_names(names, top->is_workspace_root);
        // Each file travels once: what has a box of its own goes there, and an imported world's folder
        // goes only with that world.
        if (top->is_workspace_root)
            std::erase_if(names, [&](const std::string& name) {
                return managed_fs::is_imported_world_folder_name(name) ||
                       std::find(top->names_left_out.begin(), top->names_left_out.end(), name) !=
                           top->names_left_out.end();
            });
    }

    for (const std::string& name : names) {
        // One unusable name fails the whole collection; the entry is not skipped.
        if (!util::is_valid_utf8(name) || !check_safe_path_component(name))
            return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
        const std::string child_archive = *normalized + "/" + name;
        const fs::path child_path = folder_path / name;
        struct stat st {};
        // Looked up relative to the open folder, so renaming a parent folder during the walk does
        // not redirect it.
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Unexpected(package_source_entry_error(child_path, IoError::from_errno(errno)));
        const WalkedIdentity identity{st.st_dev, st.st_ino};
        if (S_ISDIR(st.st_mode)) {
            platform::FileHandle child(
                platform::open_entry_at(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.valid()) {
                if (errno == ELOOP || errno == ENOTDIR)
                    return Unexpected(CoreError(ErrorKind::WorldPackageSourceChanged));
                return Unexpected(io("enumerate_source_directory", "included source directory", child_path, errno));
            }
            struct stat opened {};
            // The entry may have been replaced between the fstatat and the open. Equal device and
            // inode show that the opened folder is the one examined.
            if (::fstat(child.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
                return Unexpected(CoreError(ErrorKind::WorldPackageSourceChanged));
            VANTAREL_TRY(
                collect_source_directory(child.get(), child_path, child_archive, nullptr, identity, entries, budget));
        } else if (S_ISREG(st.st_mode)) {
            // The file is opened again by its path, so the identity seen here goes along to be
            // compared after that open.
            VANTAREL_TRY(add_included_source_file(child_path, child_archive, identity, entries, budget));
        } else {
            // Links, and anything that is neither a file nor a folder, are never followed or read.
            return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
        }
    }
    return {};
}

}  // namespace

CoreError package_source_entry_error(const fs::path& entry, IoError error) {
    return CoreError(
        StorageIoError::for_path("export", "inspect_source_entry", "included source entry", entry, std::move(error)));
}

// Size, type, identity and digest all come from one open descriptor, so they describe one file
// even if the path changes meanwhile. The entry is appended only after the full read. The budget
// check comes last, so an entry over the limit is already in the list when the error returns.
Result<void> add_included_source_file(const fs::path& location, std::string_view archive_path,
                                      const WalkedIdentity& walked, std::vector<IncludedSourceEntry>& entries,
                                      IncludedContentBudget& budget) {
    auto normalized = normalize_relative_location(archive_path);
    if (!normalized) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO now stands at the path; the
    // regular-file check below then refuses it.
    platform::FileHandle file(platform::open_entry(location.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        // The walk saw a file here: a link in its place now is another item, never followed.
        if (errno == ELOOP) return Unexpected(CoreError(ErrorKind::WorldPackageSourceChanged));
        return Unexpected(io("open_source_for_fingerprint", "included source file", location, errno));
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return Unexpected(io("read_source_metadata", "included source file", location, errno));
    if (S_ISDIR(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxExportFileBytes)
        return Unexpected(CoreError(ErrorKind::WorldPackageTooLarge));
    if (!S_ISREG(st.st_mode) || st.st_dev != walked.device || st.st_ino != walked.inode)
        return Unexpected(CoreError(ErrorKind::WorldPackageSourceChanged));

    const auto length = static_cast<std::uint64_t>(st.st_size);
    util::Sha256Hasher hasher;
    std::vector<std::uint8_t> block(kFingerprintBlock);
    std::uint64_t read = 0;
    while (read < length) {
        // At most one block, and never past the length fixed above: a file of 150,000 bytes asks
        // for 65,536, 65,536 and 18,928 if each read is filled. Short reads only take more rounds.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - read));
        ssize_t n;
        do n = ::read(file.get(), block.data(), want);
        while (n < 0 && errno == EINTR);
        if (n < 0) return Unexpected(io("fingerprint_source", "included source file", location, errno));
        // The file ended before its fixed length, so it shrank while being read.
        if (n == 0) return Unexpected(CoreError(ErrorKind::WorldPackageSourceChanged));
        hasher.update(util::ByteView(block.data(), static_cast<std::size_t>(n)));
        read += static_cast<std::uint64_t>(n);
    }
    // Asks for one byte past the length to notice a file that grew. An empty file skips the loop,
    // so this is its only read.
    ssize_t extra;
    do extra = ::read(file.get(), block.data(), 1);
    while (extra < 0 && errno == EINTR);
    if (extra < 0) return Unexpected(io("verify_source_length", "included source file", location, errno));
    if (extra > 0) return Unexpected(CoreError(ErrorKind::WorldPackageSourceChanged));

    const auto digest = hasher.finish();
    IncludedSourceEntry entry;
    entry.native_path = location;
    entry.archive_path = *normalized;
    entry.sha256 = util::hex_lower(util::ByteView(digest.data(), digest.size()));
    entry.size_bytes = length;
    entry.identity = walked;
    VANTAREL_TRY(take_name(budget, entry.archive_path));
    entries.push_back(std::move(entry));
    budget.file_count = saturating_add(budget.file_count, 1);
    budget.total_bytes = saturating_add(budget.total_bytes, length);
    return check_budget(entries, budget);
}

Result<void> collect_included_source(const IncludedSourceContent& source, std::vector<IncludedSourceEntry>& entries,
                                     IncludedContentBudget& budget) {
    if (!is_valid_package_key(source.source_key)) return Unexpected(CoreError(ErrorKind::InvalidWorldPackage));
    struct stat st {};
    // lstat describes a link itself and not its target, so a source that is a link can be refused
    // below.
    if (::lstat(source.native_path.c_str(), &st) != 0)
        return Unexpected(io("inspect_source_metadata", "included source", source.native_path, errno));
    if (S_ISLNK(st.st_mode)) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
    const WalkedIdentity identity{st.st_dev, st.st_ino};
    if (source.kind == records::SourceKind::File) {
        if (!S_ISREG(st.st_mode)) return Unexpected(CoreError(ErrorKind::SourceChanged));
        // For a file source, archive_folder is the complete path of the single entry; no name is
        // added to it.
        return add_included_source_file(source.native_path, source.archive_folder, identity, entries, budget);
    }
    if (!S_ISDIR(st.st_mode)) return Unexpected(CoreError(ErrorKind::SourceChanged));
    platform::FileHandle folder(
        platform::open_entry(source.native_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) return Unexpected(CoreError(ErrorKind::SourceChanged));
        return Unexpected(io("enumerate_source_directory", "included source directory", source.native_path, errno));
    }
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return Unexpected(CoreError(ErrorKind::SourceChanged));
    // Passing the source as `top` turns on the filtering of names for this first level.
    return collect_source_directory(folder.get(), source.native_path, source.archive_folder, &source, identity, entries,
                                    budget);
}

}  // namespace vantarel::package
