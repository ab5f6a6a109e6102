/*
 * Turns a checked entry plan into a tree on disk, working through folder descriptors rather than
 * full paths. extract_zip_on_disk checks the archive, makes the plan and opens the staging folder;
 * extract_planned_entries then walks the plan in order, takes each parent folder from
 * ExtractionFolders and hands the files to extract_file. One running byte total goes through the
 * whole walk, so the size limit covers the entries together. The digest is taken from the finished
 * staged tree before publishing, and success and failure alike leave through the staging folder's
 * end_with.
 */
#include "managed_fs/managed_zip_extract.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "managed_fs/folder_flags.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/managed_zip_entries.hpp"
#include "platform/file_calls.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStagedFolder = "extract";

// Compares without regard to ASCII case: "Map.ZIP" gives ".ZIP", four bytes, and then "zip".
// "a.zipx" fails on length, and a file named just ".zip" has no extension in std::filesystem
// terms, so it is refused too.
bool has_zip_extension(const fs::path& archive) {
    const std::string extension = archive.extension().string();
    if (extension.size() != 4 || !util::is_valid_utf8(extension)) return false;
    std::string lower = extension.substr(1);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "zip";
}

// The folders of the extraction, opened as they are made. Entries usually come grouped by folder, so the
// descriptor of the last folder used is kept.
class ExtractionFolders {
public:
    // `top` is borrowed and must stay open as long as this object is used.
    explicit ExtractionFolders(int top) : top_(top) {}

    // The folder of the first `depth` components of `components`, made where missing.
    Result<int> folder(const std::vector<std::string>& components, std::size_t depth) {
        const std::vector<std::string> wanted(components.begin(), components.begin() + static_cast<long>(depth));
        // Only the very same path is a hit. After "a/b", a request for "a" or "a/c" walks again
        // from the top.
        if (current_.valid() && wanted == current_path_) return current_.get();
        // `walk` keeps open the folder that `at` refers to. It is replaced only after the next
        // folder has been opened relative to it.
        platform::FileHandle walk;
        int at = top_;
        for (const std::string& component : wanted) {
            // EEXIST is the usual case of a folder made for an earlier entry. It does not tell
            // what kind of entry has the name; the open that follows decides that.
            if (platform::make_folder_at(at, component.c_str(), 0777) != 0 && errno != EEXIST) return errno_failure();
            platform::FileHandle next(platform::open_entry_at(at, component.c_str(), kFolderFlags));
            if (!next.valid()) {
                if (errno == ELOOP) return fail(ErrorKind::ManagedLinkBlocked);
                // A file of that name: the plan already refused it, so something else put it there.
                if (errno == ENOTDIR) return fail(ErrorKind::InvalidManagedArchive);
                return errno_failure();
            }
            walk = std::move(next);
            at = walk.get();
        }
        // A file at the top of the tree asks for depth 0. The kept folder stays as it is, ready
        // for the next entry.
        if (wanted.empty()) return top_;
        current_ = std::move(walk);
        current_path_ = wanted;
        // The descriptor still belongs to this object: use it before the next call, which may
        // replace it.
        return current_.get();
    }

private:
    int top_;
    platform::FileHandle current_;
    std::vector<std::string> current_path_;
};

Result<void> extract_file(zip_t* archive, const ZipEntryPlan& entry, int folder, std::uint64_t& written) {
    const std::string& name = entry.components.back();
    // O_EXCL makes a second entry of the same name fail instead of overwriting the first one's
    // data.
    platform::FileHandle file(
        platform::open_entry_at(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) {
        // A name already there or a link can only come from the archive; anything else is the disk's.
        if (errno == EEXIST || errno == ELOOP) return fail(ErrorKind::InvalidManagedArchive);
        return errno_failure();
    }
    // The min keeps the unsigned subtraction from wrapping: a total at or over the limit leaves a
    // budget of 0, not a huge one.
    const std::uint64_t budget = kMaxManagedTreeBytes - std::min(written, kMaxManagedTreeBytes);
    // Never more than one byte past what the entry declares or the budget allows: enough to tell that
    // the data is longer, without inflating a bomb.
    const std::uint64_t limit = std::min(entry.declared_size, budget) + 1;
    // With 3 bytes declared and ample budget the limit is 4, so longer data shows up as 4 copied
    // bytes and fails the size comparison. With 10 declared and a budget of 4 the limit is 5, and
    // a fifth byte shows that the budget is exceeded.
    const std::uint64_t copied = VANTAREL_TRY(zip::read_zip_entry_chunks(
        archive, entry.index, limit,
        [&](std::string_view chunk) -> Result<void> {
            if (platform::write_all_to(file.get(), chunk.data(), chunk.size(), name.c_str()) != 0)
                return errno_failure();
            return {};
        },
        [](CoreError) { return CoreError(ErrorKind::InvalidManagedArchive); }));
    // Tested before the declared size, so an entry that overruns the budget is reported as too
    // large and not as damaged. Filling the budget exactly is allowed.
    if (copied > budget) return fail(ErrorKind::ManagedOperationTooLarge);
    // The read went up to the end of the data, where the reader checks the checksum, or one byte past the
    // declared size.
    if (copied != entry.declared_size) return fail(ErrorKind::InvalidManagedArchive);
    written += copied;
    return {};
}

Result<void> extract_planned_entries(zip_t* archive, const std::vector<ZipEntryPlan>& plan, int top) {
    ExtractionFolders folders(top);
    std::uint64_t written = 0;
    for (const ZipEntryPlan& entry : plan) {
        if (entry.is_folder) {
            // Asking for the full depth is what creates the folder, so empty folders of the
            // archive appear as well.
            VANTAREL_TRY(folders.folder(entry.components, entry.components.size()));
            continue;
        }
        // For "a/b/c.txt" this asks for depth 2 and makes "a/b" where missing, so an archive need
        // not list its folders.
        const int parent = VANTAREL_TRY(folders.folder(entry.components, entry.components.size() - 1));
        VANTAREL_TRY(extract_file(archive, entry, parent, written));
    }
    return {};
}

}  // namespace

Result<CreatedTree> extract_zip_on_disk(const fs::path& managed_root, const fs::path& archive_path) {
    struct stat st {};
    // The kind is checked before opening because opening a named pipe for reading could block.
    if (::lstat(archive_path.c_str(), &st) != 0) return errno_failure();
    if (!S_ISREG(st.st_mode)) return fail(ErrorKind::InvalidManagedArchive);
    if (!has_zip_extension(archive_path)) return fail(ErrorKind::UnsupportedManagedArchive);
    platform::FileHandle archive_fd(platform::open_entry(archive_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!archive_fd.valid()) return errno_failure();
    // The path may have come to name something else since the lstat, so the kind is checked again
    // on the descriptor that is really read.
    if (::fstat(archive_fd.get(), &st) != 0) return errno_failure();
    if (!S_ISREG(st.st_mode)) return fail(ErrorKind::InvalidManagedArchive);
    // `archive_fd` stays ours and is declared before `opened`, so it outlives the archive that
    // reads from it.
    const OpenZip opened = VANTAREL_TRY(open_zip_for_reading(archive_fd.get()));
    const std::string base_name = extraction_folder_name(archive_path);
    std::vector<ZipEntryPlan> plan = VANTAREL_TRY(inspect_zip_entries(opened));
    strip_wrapping_folder(plan, base_name);

    platform::FileHandle root = VANTAREL_TRY(open_folder(managed_root));
    StagingFolder staging = VANTAREL_TRY(StagingFolder::create(managed_root));
    // The steps sit in a lambda so that an early return from one of them still reaches end_with
    // below instead of leaving the function.
    auto finish = [&]() -> Result<CreatedTree> {
        if (platform::make_folder_at(staging.fd(), kStagedFolder, 0777) != 0) return errno_failure();
        {
            // The inner block ends the life of `top` before the tree is digested and published.
            platform::FileHandle top(platform::open_entry_at(staging.fd(), kStagedFolder, kFolderFlags));
            if (!top.valid()) return errno_failure();
            VANTAREL_TRY(extract_planned_entries(opened.archive.get(), plan, top.get()));
        }
        CreatedTree created;
        created.fingerprint = VANTAREL_TRY(managed_tree_digest_at(staging.fd(), kStagedFolder));
        created.path = VANTAREL_TRY(staging.publish_checked(
            kStagedFolder, root.get(), managed_root, managed_root, [&](unsigned n) -> Result<std::string> {
                // For the base name "Map", n = 0 gives "Map" and n = 1 gives "Map (1)". Each
                // candidate is validated afresh because the suffix makes the name longer.
                std::string candidate = n == 0 ? base_name : base_name + " (" + std::to_string(n) + ")";
                VANTAREL_TRY(validate_managed_name(candidate));
                if (is_reserved_managed_name(candidate)) return fail(ErrorKind::ManagedRootMismatch);
                return candidate;
            }));
        return created;
    };
    return staging.end_with(finish());
}

}  // namespace vantarel::managed_fs
