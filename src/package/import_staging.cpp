/*
 * Unpacks the "content/" entries of a loaded package into a staging folder and publishes the
 * result under the managed root with a rename, so the final name never shows a half-written tree.
 * import_world_package_files hands over to stage_and_publish, which runs extract_content and then
 * the move. If the move stays locked, publish_through_sibling copies the tree to a temporary
 * folder beside the target and renames that instead. A cleanup record is written before the move
 * and outlives a successful import, until finish_import_publication removes it. Folder handles are
 * used for most steps, so a path swapped meanwhile does not redirect the work.
 */
#include "package/import_staging.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "diagnostics/service.hpp"
#include "managed_fs/managed_paths.hpp"
#include "package/package_errors.hpp"
#include "package/package_paths.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::package {
namespace fs = std::filesystem;
using managed_fs::CleanupOutcome;
using managed_fs::ImportFolders;
using std::chrono::milliseconds;

namespace {

// Four delays allow up to five attempts, with 550 ms of waiting in total.
constexpr std::array kShortRetryDelays{milliseconds(25), milliseconds(75), milliseconds(150), milliseconds(300)};
constexpr std::array kCommitRetryDelays{milliseconds(100),  milliseconds(250),  milliseconds(500), milliseconds(1000),
                                        milliseconds(2000), milliseconds(4000), milliseconds(8000)};
// A read that reaches this many bytes has gone past the largest file a package may carry.
constexpr std::uint64_t kReadCap = kMaxContentFileBytes + 1;
// Counts decoded characters, not bytes, so a name in a non-Latin script may take several times as
// many bytes.
constexpr std::size_t kMaxFolderNameCharacters = 60;

// Runs `step` (0 or an errno) again after each delay while it fails transiently; its last result.
template <std::size_t N, typename Step>
int with_retries(const std::array<milliseconds, N>& delays, Step step) {
    // The first attempt runs at once. A step that fails with a lock error twice and then succeeds
    // has waited 25 + 75 ms with the short delays; an error that is not transient is returned
    // without any waiting.
    int failure = step();
    for (const auto delay : delays) {
        if (failure == 0 || !managed_fs::is_transient_lock_error(IoError::from_errno(failure))) break;
        std::this_thread::sleep_for(delay);
        failure = step();
    }
    return failure;
}

// What every step of one import shares. The folders are held by reference, so the caller's
// ImportFolders must outlive this object, while the correlation id is a copy of its own.
struct Import {
    const ImportFolders& folders;
    std::string correlation_id;

    // Builds the storage error for a failed call. `error` is an errno value that the caller must
    // take before another call can overwrite it.
    CoreError io(std::string_view phase, std::string_view role, const fs::path& path, int error) const {
        return CoreError(
            StorageIoError::from_os_error("import", phase, role, path, IoError::from_errno(error), correlation_id));
    }
    // Like io, but also records how the clean-up went. The clean-up therefore has to run first,
    // with the original errno already saved.
    CoreError io_with_cleanup(std::string_view phase, std::string_view role, const fs::path& path, int error,
                              CleanupOutcome outcome) const {
        auto failure =
            StorageIoError::from_os_error("import", phase, role, path, IoError::from_errno(error), correlation_id);
        failure.cleanup_result = managed_fs::cleanup_outcome_name(outcome);
        return CoreError(std::move(failure));
    }
    CleanupOutcome clean_up(const fs::path& target) const {
        return managed_fs::clean_up_import_target(target, folders, folders.recovery_directory(), correlation_id);
    }
};

// Opens an existing folder and refuses a symbolic link as its last component. `phase` and `role`
// only label the error.
Result<platform::FileHandle> open_folder(const Import& import, const fs::path& path, std::string_view phase,
                                         std::string_view role) {
    platform::FileHandle folder(platform::open_entry(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return Unexpected(import.io(phase, role, path, errno));
    return folder;
}

// Each component of `relative` made below the folder handle `base` (none followed through a link); the
// handle of the last one. An entry of another kind in the way is a path conflict.
Result<platform::FileHandle> make_folders_beneath(const Import& import, int base, const fs::path& relative,
                                                  const fs::path& reported, std::string_view phase,
                                                  std::string_view role) {
    // Works on a duplicate, so the caller's handle stays open and usable. With an empty `relative`
    // the loop does nothing and the duplicate of `base` is returned; that is the case for
    // "content/a.txt", whose parent below the staging folder is empty.
    platform::FileHandle current(::dup(base));
    if (!current.valid()) return Unexpected(import.io(phase, role, reported, errno));
    for (const auto& part : relative) {
        const std::string name = part.string();
        // A folder that already exists is normal, since many entries share parents. EEXIST says
        // nothing about the kind of entry, which the open below finds out.
        if (platform::make_folder_at(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            return Unexpected(import.io(phase, role, reported, errno));
        platform::FileHandle next(
            platform::open_beneath(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!next.valid()) {
            // A file where a folder is needed means that two archive entries contradict each
            // other, for example "k/a" as a file and "k/a/b" below it. That is the package's
            // fault, not the disk's, and gets its own error kind.
            if (errno == ENOTDIR) return Unexpected(CoreError(ErrorKind::WorldPackagePathConflict));
            if (errno == ELOOP || errno == EXDEV) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
            return Unexpected(import.io(phase, role, reported, errno));
        }
        current = std::move(next);
    }
    return current;
}

// The integrity digest of each version-5 file by its archive path; empty below version 5.
std::map<std::string, std::string, std::less<>> bound_digests(const LoadedWorldPackage& package) {
    // Should a URI be listed twice, emplace keeps the first digest.
    std::map<std::string, std::string, std::less<>> digests;
    if (package.manifest.format_version >= 5 && package.manifest.integrity)
        for (const auto& file : package.manifest.integrity->files) digests.emplace(file.uri, file.sha256);
    return digests;
}

// Writes one archive entry to a new file while hashing and counting the same bytes, then compares
// size and digest. `total` is shared by all files of the import and only grows. A failure may
// leave a partial file behind; stage_and_publish removes the whole staging tree in that case.
Result<void> extract_file(const Import& import, zip_t* archive, zip_uint64_t index, const zip::ZipEntryView& view,
                          const std::string& archive_name, int staging, const fs::path& staging_path,
                          const fs::path& relative, const std::map<std::string, std::string, std::less<>>& digests,
                          std::uint64_t& total) {
    const fs::path target = staging_path / relative;
    platform::FileHandle parent = VANTAREL_TRY(make_folders_beneath(
        import, staging, relative.parent_path(), target.parent_path(), "create_extracted_parent", "ZIP entry parent"));
    const std::string name = relative.filename().string();
    // O_EXCL refuses a name that exists, so two entries that end up at the same path are reported
    // as a conflict instead of the second overwriting the first. This also covers names that the
    // file system itself treats as equal.
    platform::FileHandle file(
        platform::open_beneath(parent.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.valid()) {
        if (errno == EEXIST) return Unexpected(CoreError(ErrorKind::WorldPackagePathConflict));
        auto failure = StorageIoError::from_os_error("import", "create_extracted_file", "ZIP entry", target,
                                                     IoError::last_os_error(), import.correlation_id);
        failure.object_id = archive_name;
        return Unexpected(CoreError(std::move(failure)));
    }
    // Puts the entry's index in place of the reader's own error.
    const auto unreadable = [&](CoreError) {
        return invalid_world_package_detail("ZIP entry " + std::to_string(index) + " is unreadable").error();
    };
    util::Sha256Hasher hasher;
    const std::uint64_t written = VANTAREL_TRY(zip::read_zip_entry_chunks(
        archive, index, kReadCap,
        [&](std::string_view chunk) -> Result<void> {
            if (platform::write_all_to(file.get(), chunk.data(), chunk.size(), name.c_str()) != 0)
                return Unexpected(import.io("write_extracted_file", "ZIP entry", target, errno));
            hasher.update(chunk);
            // Counts the bytes really unpacked instead of the declared sizes, so the limit holds
            // even if the archive understates them. The check comes after the write, so the
            // staging folder may exceed the limit by the last chunk before the import stops.
            total = saturating_add(total, chunk.size());
            if (total > kMaxContentTotalBytes)
                return world_package_too_large_detail("package content exceeds " +
                                                      std::to_string(kMaxContentTotalBytes) + " bytes");
            return {};
        },
        unreadable));
    // A file of exactly kMaxContentFileBytes passes; one more byte reaches kReadCap and fails.
    // Within the cap, the length must still equal the declared size.
    if (written >= kReadCap || written != view.declared_size)
        return invalid_world_package_detail("ZIP entry " + std::to_string(index) + " does not hold its declared size");
    // The digest covers the bytes just written, which ties the extracted file to the validated
    // package even if the archive was altered in between. Below version 5 the map is empty and the
    // size comparison is the last check.
    if (const auto bound = digests.find(archive_name); bound != digests.end()) {
        const auto digest = hasher.finish();
        if (util::hex_lower(util::ByteView(digest)) != bound->second)
            return invalid_world_package_detail("ZIP entry " + std::to_string(index) +
                                                " changed after the package was validated");
    }
    // One flush of the whole file system before the move makes every file durable at once.
    return {};
}

// Works in two passes. The first looks at every entry, normalizes its path and collects the names
// inside each source folder; the second writes. A single pass would not do, because whether an
// entry is left out depends on names that may come later in the archive. A bad path anywhere also
// stops the import before the first file is written.
Result<void> extract_content(const Import& import, const LoadedWorldPackage& package, const fs::path& package_path,
                             int staging, const fs::path& staging_path) {
    if (!package.archive_file || !package.archive_file->valid())
        return invalid_world_package_detail("the selected file is not a readable ZIP archive");
    // Reads through the file that was opened when the package was loaded, so replacing the file at
    // `package_path` does not change what is imported. The path serves only the error record.
    platform::FileHandle copy(::dup(package.archive_file->get()));
    if (!copy.valid()) return Unexpected(import.io("open_selected_package", "selected package", package_path, errno));
    const zip::ZipArchive archive = zip::open_zip_descriptor(copy);
    if (!archive) return invalid_world_package_detail("the selected file is not a readable ZIP archive");
    const auto digests = bound_digests(package);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) return invalid_world_package_detail("the selected file is not a readable ZIP archive");
    // An entry accepted by the first pass, kept with its archive index so that the second pass can
    // read it.
    struct ContentEntry {
        zip_uint64_t index;
        zip::ZipEntryView view;
        std::string normalized;
        fs::path relative;  // below "content/": the source key, the source's name, then its own entries
    };
    std::vector<ContentEntry> content;
    // The names directly inside each source folder (key and name), to tell a workspace root among them.
    std::map<std::pair<fs::path, fs::path>, std::vector<std::string>> source_folder_names;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        auto view = zip::read_zip_entry_view(archive.get(), i, zip::ZipNameEncoding::Strict);
        if (!view) return invalid_world_package_detail("ZIP entry " + std::to_string(i) + " is unreadable");
        std::string normalized = VANTAREL_TRY(normalize_relative_location(view->name));
        // Everything else in the archive, such as world.json, is not extracted here. The slash
        // belongs to the test: "contents/a.txt" does not match.
        if (!normalized.starts_with("content/")) continue;
        const fs::path native = VANTAREL_TRY(normalize_archive_path(normalized));
        fs::path relative;
        // Drops the leading "content" component. "content/k1/project/src/a.c" becomes
        // "k1/project/src/a.c", so parts[0] is "k1", parts[1] is "project" and parts[2] is "src".
        for (auto part = std::next(native.begin()); part != native.end(); ++part) relative /= *part;
        if (relative.empty() || relative.is_absolute()) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
        // Entries with fewer than three parts are the source folder itself or something above it
        // and add no name. A name is added once per entry, so "src" appears as often as there are
        // entries below it.
        if (const std::vector<fs::path> parts(relative.begin(), relative.end()); parts.size() > 2)
            source_folder_names[{parts[0], parts[1]}].push_back(parts[2].string());
        content.push_back({i, std::move(*view), std::move(normalized), std::move(relative)});
    }
    // Packages written before workspace roots kept their own entries to themselves still carry them; a
    // copy of a workspace's metadata or Trash is never restored.
    const auto left_out = [&](const fs::path& relative) {
        // An entry is skipped only if its name is one a workspace keeps for itself and the names
        // beside it show a workspace root. An ordinary folder that merely uses such a name is
        // still extracted. The at() finds its key, because each entry with three or more parts was
        // registered in the first pass.
        const std::vector<fs::path> parts(relative.begin(), relative.end());
        if (parts.size() < 3 || !managed_fs::is_workspace_own_name(parts[2].string())) return false;
        return managed_fs::names_show_workspace_root(source_folder_names.at({parts[0], parts[1]}));
    };
    std::uint64_t total = 0;
    for (const ContentEntry& entry : content) {
        if (left_out(entry.relative)) continue;
        // Folder entries are created for their own sake, so empty folders survive. Files do not
        // rely on them, since extract_file makes missing parents itself.
        if (entry.view.is_directory) {
            VANTAREL_TRY(make_folders_beneath(import, staging, entry.relative, staging_path / entry.relative,
                                              "create_extracted_directory", "ZIP entry"));
            continue;
        }
        VANTAREL_TRY(extract_file(import, archive.get(), entry.index, entry.view, entry.normalized, staging,
                                  staging_path, entry.relative, digests, total));
    }
    // Has to succeed before the caller renames the folder; otherwise a crash could leave the
    // published name with incomplete files.
    if (platform::flush_file_system(staging, staging_path.filename().c_str()) != 0)
        return Unexpected(import.io("sync_extracted_file", "ZIP entry", staging_path, errno));
    return {};
}

// The last twelve characters of the UUID's text without its hyphens.
std::string folder_suffix(const std::string& uuid) {
    // Walks backwards and inserts at the front, which keeps the digits in reading order. For
    // "123e4567-e89b-42d3-a456-426614174000" the result is "426614174000".
    std::string suffix;
    for (auto it = uuid.rbegin(); it != uuid.rend() && suffix.size() < 12; ++it)
        if (*it != '-') suffix.insert(suffix.begin(), *it);
    return suffix;
}

// Lists a folder without "." and "..", in byte order, so that the copy does not depend on the
// order the file system returns. The caller must look at `failure` before using the names, because
// a listing that broke off still returns those read so far.
std::vector<std::string> sorted_names(DIR* listing, int& failure) {
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because the lines above may have set it.
        errno = 0;
    }
    failure = errno;
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the staging tree into the sibling, depth first, every file checked against its listed size.
Result<void> copy_into_sibling(const Import& import, const fs::path& staging_path, const fs::path& sibling_path) {
    // Keeps the handles of both folders with their paths; the handles do the work and the paths
    // appear in errors.
    struct Pair {
        platform::FileHandle from, to;
        fs::path from_path, to_path;
    };
    std::vector<Pair> stack;
    stack.push_back(
        {VANTAREL_TRY(open_folder(import, staging_path, "enumerate_publication_source", "staging directory")),
         VANTAREL_TRY(
             open_folder(import, sibling_path, "create_publication_directory", "temporary publication directory")),
         staging_path, sibling_path});
    // Both counters run over the whole tree, not per folder.
    std::uint64_t entries = 0, bytes = 0;
    while (!stack.empty()) {
        // Taken out of the stack before the loop, since pushing subfolders below may move the
        // vector's elements in memory.
        Pair pair = std::move(stack.back());
        stack.pop_back();
        // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate
        // keeps pair.from open for the calls made by name further down.
        const int listed = ::dup(pair.from.get());
        DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!listing) {
            // Saved first, because close may change errno. If fdopendir fails, the descriptor
            // still belongs to this function and has to be closed here.
            const int failure = errno;
            if (listed >= 0) ::close(listed);
            return Unexpected(import.io("enumerate_publication_source", "staging directory", pair.from_path, failure));
        }
        int failure = 0;
        const auto names = sorted_names(listing, failure);
        ::closedir(listing);
        if (failure != 0)
            return Unexpected(import.io("enumerate_publication_source", "staging entry", pair.from_path, failure));
        for (const auto& name : names) {
            // Files and folders both count, and the check comes before anything is created for the
            // entry.
            entries = saturating_add(entries, 1);
            if (entries > kMaxPublicationEntries)
                return world_package_too_large_detail("publication copy exceeds " +
                                                      std::to_string(kMaxPublicationEntries) + " entries");
            const fs::path from_path = pair.from_path / name, to_path = pair.to_path / name;
            struct stat info {};
            // Does not follow links, so a link is seen as a link, is neither a folder nor a
            // regular file, and ends the copy as unsafe below.
            if (::fstatat(pair.from.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Unexpected(import.io("inspect_publication_entry", "staging entry", from_path, errno));
            if (S_ISDIR(info.st_mode)) {
                // Unlike make_folders_beneath, an existing folder is an error here: the sibling
                // was made new, so nothing but this copy should be in it.
                if (platform::make_folder_at(pair.to.get(), name.c_str(), 0755) != 0)
                    return Unexpected(
                        import.io("create_publication_directory", "temporary publication directory", to_path, errno));
                platform::FileHandle from(platform::open_entry_at(pair.from.get(), name.c_str(),
                                                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!from.valid())
                    return Unexpected(import.io("enumerate_publication_source", "staging directory", from_path, errno));
                platform::FileHandle to(platform::open_entry_at(pair.to.get(), name.c_str(),
                                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!to.valid())
                    return Unexpected(
                        import.io("create_publication_directory", "temporary publication directory", to_path, errno));
                // Subfolders wait until the present folder is finished. The last one pushed is
                // taken first, so of "a" and "b" the folder "b" is copied first.
                stack.push_back({std::move(from), std::move(to), from_path, to_path});
                continue;
            }
            if (!S_ISREG(info.st_mode)) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
            const auto size = static_cast<std::uint64_t>(info.st_size);
            if (size > kMaxContentFileBytes)
                return invalid_world_package_detail("a staged file is larger than " +
                                                    std::to_string(kMaxContentFileBytes) + " bytes");
            bytes = saturating_add(bytes, size);
            // The sum is checked with the listed size before the file is copied, so an oversized
            // tree stops without writing the file that would exceed it.
            if (bytes > kMaxContentTotalBytes)
                return world_package_too_large_detail("publication copy exceeds " +
                                                      std::to_string(kMaxContentTotalBytes) + " content bytes");
            platform::FileHandle source(
                platform::open_entry_at(pair.from.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!source.valid())
                return Unexpected(import.io("open_publication_source_file", "staging file", from_path, errno));
            // The new file gets the source's permission bits, less the umask; set-user-ID,
            // set-group-ID and sticky bits are masked out.
            platform::FileHandle copy(platform::open_entry_at(pair.to.get(), name.c_str(),
                                                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                                              info.st_mode & 0777));
            if (!copy.valid())
                return Unexpected(import.io("create_publication_file", "temporary publication file", to_path, errno));
            const long long copied = platform::copy_file_data(source.get(), copy.get(), name.c_str());
            if (copied < 0)
                return Unexpected(import.io("copy_publication_file", "temporary publication file", to_path, errno));
            // The size is read again from the open source after the copy. If a file listed with 10
            // bytes grows to 12 meanwhile, either the copied count or this second size differs
            // from 10 and the import stops. A change that keeps the length is not noticed by this
            // test.
            struct stat again {};
            if (::fstat(source.get(), &again) != 0)
                return Unexpected(import.io("revalidate_publication_source_file", "staging file", from_path, errno));
            if (static_cast<std::uint64_t>(copied) != size || static_cast<std::uint64_t>(again.st_size) != size)
                return Unexpected(CoreError(ErrorKind::SourceChanged));
            // Each copied file is flushed on its own before the sibling is renamed; the earlier
            // flush of the staging folder happened before these files existed.
            if (platform::flush_file(copy.get(), name.c_str()) != 0)
                return Unexpected(import.io("sync_publication_file", "temporary publication file", to_path, errno));
        }
    }
    return {};
}

// The verified sibling publication, after the direct move stayed locked with `last_error`.
Result<void> publish_through_sibling(const Import& import, int root, const fs::path& staging_path,
                                     const fs::path& target_path, int last_error) {
    // Recorded before the attempt, so the reason for taking this path is kept whether or not the
    // copy succeeds.
    diagnostics::record_error_message(
        "storage.import.publication_fallback",
        "The direct staging move remained locked; Vantarel is using a verified sibling publication before the "
        "database transaction.",
        "phase=publish_staging_directory; raw_os_error=Some(" + std::to_string(last_error) +
            "); correlation_id=" + import.correlation_id);
    const auto sibling_id = util::Uuid::new_v4();
    if (!sibling_id) return Unexpected(CoreError(ErrorKind::Crypto));
    // The sibling lies directly in the managed root, so the final step is a rename within one
    // folder. The UUID is a new one, independent of the staging folder's.
    const std::string sibling_name = std::string(managed_fs::kPublicationPrefix) + import.folders.device_label + "-" +
                                     sibling_id->to_string() + std::string(managed_fs::kPartialSuffix);
    const fs::path sibling_path = import.folders.managed_root / sibling_name;
    if (const int failure =
            with_retries(kShortRetryDelays,
                         [&] { return platform::make_folder_at(root, sibling_name.c_str(), 0755) != 0 ? errno : 0; });
        failure != 0) {
        // No sibling exists yet, so only the staging tree has to go. `failure` was saved by then,
        // and the clean-up cannot disturb it.
        const auto outcome = import.clean_up(staging_path);
        return Unexpected(import.io_with_cleanup("prepare_publication_fallback", "temporary publication directory",
                                                 sibling_path, failure, outcome));
    }
    // Wrapped in a lambda so that each early return ends at the one place below that removes both
    // trees.
    auto copied = [&]() -> Result<void> {
        struct stat info {};
        if (::lstat(staging_path.c_str(), &info) != 0)
            return Unexpected(import.io("inspect_publication_source", "staging directory", staging_path, errno));
        // lstat does not follow links, so a link put in place of the staging folder is refused
        // before anything is copied.
        if (!S_ISDIR(info.st_mode)) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
        VANTAREL_TRY(copy_into_sibling(import, staging_path, sibling_path));
        const std::string target_name = target_path.filename().string();
        // Waits much longer than the direct move did, since no further fallback follows.
        // RENAME_NOREPLACE makes an existing target an error instead of replacing it.
        const int failure = with_retries(kCommitRetryDelays, [&] {
            return platform::rename_entry_at(root, sibling_name.c_str(), root, target_name.c_str(), RENAME_NOREPLACE) !=
                           0
                       ? errno
                       : 0;
        });
        if (failure != 0)
            return Unexpected(
                import.io("commit_publication_directory", "imported world directory", target_path, failure));
        return {};
    }();
    if (!copied) {
        // Both removals are tried even if the first fails, and the error reports success only if
        // both succeeded. Errors without a storage record are passed on as they are.
        const bool removed = import.clean_up(sibling_path) == CleanupOutcome::Succeeded;
        const bool staging_removed = import.clean_up(staging_path) == CleanupOutcome::Succeeded;
        CoreError error = std::move(copied).error();
        if (const StorageIoError* io = error.storage_io()) {
            StorageIoError labelled = *io;
            labelled.cleanup_result = managed_fs::cleanup_outcome_name(
                removed && staging_removed ? CleanupOutcome::Succeeded : CleanupOutcome::Failed);
            return Unexpected(CoreError(std::move(labelled)));
        }
        return Unexpected(std::move(error));
    }
    (void)import.clean_up(staging_path);
    // The world has its final name by now, so a staging tree that could not be removed does not
    // turn the import into a failure.
    return {};
}

// Runs the import from the empty staging folder to the published path. Until the move, a failure
// removes the staging tree and leaves the target name untouched. The staging UUID also supplies
// the suffix of the target name, which links the two.
Result<fs::path> stage_and_publish(const Import& import, const LoadedWorldPackage& package,
                                   const fs::path& package_path) {
    const ImportFolders& folders = import.folders;
    const auto staging_id = util::Uuid::new_v4();
    if (!staging_id) return Unexpected(CoreError(ErrorKind::Crypto));
    const fs::path staging_parent = VANTAREL_TRY(managed_fs::prepare_import_staging_parent(
        folders.managed_root, folders.metadata_root, folders.device_label, import.correlation_id));
    // Done before extraction, because the recovery folder is needed by the clean-up and by the
    // cleanup record.
    VANTAREL_TRY(managed_fs::prepare_import_recovery_directory(folders.managed_root, folders.metadata_root,
                                                               folders.device_label, import.correlation_id));
    const std::string staging_name = staging_id->to_string() + std::string(managed_fs::kPartialSuffix);
    const fs::path staging_path = staging_parent / staging_name;
    // Created for the owner alone, so other users cannot reach the files while they are being
    // unpacked.
    if (const int failure = with_retries(
            kShortRetryDelays, [&] { return platform::make_folder(staging_path.c_str(), 0700) != 0 ? errno : 0; });
        failure != 0)
        return Unexpected(import.io("create_staging_directory", "staging directory", staging_path, failure));

    // The lambda keeps the staging handle in a scope of its own, which ends before the folder is
    // cleaned up or renamed.
    auto extracted = [&]() -> Result<void> {
        platform::FileHandle staging =
            VANTAREL_TRY(open_folder(import, staging_path, "create_staging_directory", "staging directory"));
        return extract_content(import, package, package_path, staging.get(), staging_path);
    }();
    if (!extracted) {
        (void)import.clean_up(staging_path);
        return Unexpected(std::move(extracted).error());
    }

    // A world named "Base" gives the fixed prefix followed by "Base - <device label> -
    // 426614174000". The suffix keeps two imports of the same world apart.
    const std::string target_name = std::string(managed_fs::kPublishedWorldPrefix) +
                                    sanitize_import_folder_name(package.manifest.world.name) + " - " +
                                    folders.device_label + " - " + folder_suffix(staging_id->to_string());
    const fs::path target_path = folders.managed_root / target_name;
    auto moved = [&]() -> Result<void> {
        platform::FileHandle parent =
            VANTAREL_TRY(open_folder(import, staging_parent, "publish_staging_directory", "imported world directory"));
        platform::FileHandle root = VANTAREL_TRY(
            open_folder(import, folders.managed_root, "publish_staging_directory", "imported world directory"));
        // Named before it appears: should the process end before the world is written, the next start-up
        // finds the folder through this record.
        (void)managed_fs::write_import_cleanup_record(folders.recovery_directory(), records::CleanupTarget::Published,
                                                      target_name, import.correlation_id);
        // Moves the whole tree in one step, relative to the two open folders. An existing target
        // is not replaced; that error is not a lock, so it leads to the clean-up below.
        const int failure = with_retries(kShortRetryDelays, [&] {
            return platform::rename_entry_at(parent.get(), staging_name.c_str(), root.get(), target_name.c_str(),
                                             RENAME_NOREPLACE) != 0
                       ? errno
                       : 0;
        });
        if (failure == 0) return {};
        // Copying helps only against a lock that outlasted the short retries. Any other error
        // would be likely to recur, so the staging tree is removed and the error returned.
        if (managed_fs::is_transient_lock_error(IoError::from_errno(failure)))
            return publish_through_sibling(import, root.get(), staging_path, target_path, failure);
        const auto outcome = import.clean_up(staging_path);
        return Unexpected(import.io_with_cleanup("publish_staging_directory", "imported world directory", target_path,
                                                 failure, outcome));
    }();
    if (!moved) {
        std::error_code ignored;
        // The record is dropped only if nothing stands at the target. If something does, the
        // record stays, so that start-up can still find the folder. The status is that of the
        // entry itself, so a dangling link counts as present.
        if (!fs::exists(fs::symlink_status(target_path, ignored)))
            finish_import_publication(folders, import.correlation_id);
        return Unexpected(std::move(moved).error());
    }
    // The folder is already published here. If this check fails, the cleanup record is still in
    // place and keeps the folder traceable.
    VANTAREL_TRY(managed_fs::check_managed_path(folders.managed_root, target_path));
    return target_path;
}

}  // namespace

// Turns a world's name into one folder name. Forbidden characters become "-", invalid UTF-8
// becomes U+FFFD, and trailing dots and spaces are cut: "A/B: test..." gives "A-B- test". The
// result is never empty.
std::string sanitize_import_folder_name(std::string_view world_name) {
    std::string replaced;
    std::size_t characters = 0;
    // The limit counts characters of the input before trimming, so leading spaces use it up too
    // and the result may be shorter than 60.
    for (std::size_t pos = 0; pos < world_name.size() && characters < kMaxFolderNameCharacters; ++characters) {
        const auto step = util::decode_utf8_step(world_name, pos);
        // Moves on by at least one byte; a step of length 0 would otherwise repeat on the same
        // byte until the limit.
        pos += step.length ? step.length : 1;
        const char32_t c = step.valid ? step.scalar : U'\uFFFD';
        // Covers control characters, path separators and the characters that Windows does not
        // allow in file names.
        const bool forbidden = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'"' || c == U'*' || c == U'/' ||
                               c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'\\' || c == U'|';
        if (forbidden)
            replaced.push_back('-');
        else
            util::append_utf8(replaced, c);
    }
    // White space goes from both ends first, then dots and spaces from the end in any mixture:
    // "Base. ." becomes "Base".
    std::string name(util::trim_white_space(replaced));
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // A name such as "..." has nothing left at this point and becomes "World".
    return name.empty() ? std::string("World") : name;
}

// On success the cleanup record is still there. The caller calls finish_import_publication with
// the same correlation id once the world is written; doing so earlier would lose track of the
// folder if the process ended in between.
Result<fs::path> import_world_package_files(const fs::path& package_path, const LoadedWorldPackage& package,
                                            const ImportFolders& folders, std::string_view correlation_id) {
    const Import import{folders, std::string(correlation_id)};
    return stage_and_publish(import, package, package_path);
}

// Finds the record by the correlation id alone, so it must be the one the import was started with.
// A failed removal, including that of a record that does not exist, is ignored.
void finish_import_publication(const ImportFolders& folders, std::string_view correlation_id) {
    const fs::path record = managed_fs::import_cleanup_record_path(folders.recovery_directory(), correlation_id,
                                                                   records::CleanupTarget::Published);
    (void)platform::remove_file(record.c_str());
}

}  // namespace vantarel::package
