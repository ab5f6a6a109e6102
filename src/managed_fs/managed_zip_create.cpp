/*
 * Packs one folder below the managed root into a ZIP file that is built in a staging folder and
 * then published beside the source. zip_folder_on_disk checks the paths and opens the folder;
 * ArchiveWriter then registers the entries depth first, while the file data is read only during
 * zip_close, by FileReader objects that reopen each file below the same descriptor. Readers and
 * caller share one ArchiveRun, which carries the byte total and the first failure out of the
 * library's callbacks. After the close the folder times are compared again and the archive is
 * inspected, and both must succeed before it is published.
 */
#include "managed_fs/managed_zip_create.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/managed_zip_entries.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/unicode.hpp"
#include "zip/zip_writer.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

namespace {

// Used only inside the staging folder; the published name comes from zip_archive_name.
constexpr const char* kStagedArchive = "archive.zip";
// Inclusive: a file of exactly 2^32 - 1 bytes passes the check in add_folder, one byte more does
// not.
constexpr std::uint64_t kMaxEntryBytes = 4'294'967'295;
// 1980-01-01, midnight; deflated at level 6.
constexpr zip::ZipEntryStamp kEntryStamp{0, (0 << 9) | (1 << 5) | 1, 6};

// Nanoseconds count too, so a rewrite within the same second still shows where the file system
// records it.
bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Opens `relative` below the folder `top` without leaving it or passing a link on the way.
int open_below(int top, const std::string& relative, int flags) {
    // An empty path means the top folder itself; openat2 would refuse "" with ENOENT, so "."
    // stands in for it. check_folders_unchanged relies on this.
    const char* path = relative.empty() ? "." : relative.c_str();
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    // A link on the way fails with ELOOP, a step out of `top` or onto another mount with EXDEV;
    // FileReader::open maps both to ManagedLinkBlocked.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, top, path, &how, sizeof how);
    // Only ENOSYS leads to the fallback. Any other error is final and reaches the caller with
    // errno intact, so a refused path is not tried a second way.
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    // Without openat2: one component at a time, none of them a link.
    int at = ::dup(top);
    // The loop closes `at` at each step, so it works on a duplicate and leaves the caller's `top`
    // open. For an empty path the duplicate is itself the answer, or the -1 of a failed dup.
    if (at < 0 || relative.empty()) return relative.empty() ? at : -1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        // "a/b/c" yields "a", "b" and "c", with `start` at 0, 2 and 4; for the last one the length
        // is npos, which takes the rest of the string.
        const std::string component = relative.substr(start, slash == std::string::npos ? slash : slash - start);
        const bool last = slash == std::string::npos;
        const int next =
            ::openat(at, component.c_str(), last ? flags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may overwrite errno; callers read it to tell a link from other
        // failures.
        const int error = errno;
        ::close(at);
        if (next < 0) {
            errno = error;
            return -1;
        }
        if (last) return next;
        at = next;
        start = slash + 1;
    }
}

// What the file sources of one archive report back once the writer has read them.
struct ArchiveRun {
    // Borrowed: zip_folder_on_disk owns this descriptor, and nothing here closes it.
    int top = -1;
    // Files read to the end and found unchanged; the one being read is added only in finish().
    std::uint64_t bytes = 0;
    std::optional<CoreError> failure;  // the first one, whatever comes after it
    void record(ErrorKind kind) {
        if (!failure) failure = CoreError(kind);
    }
    void record_errno(int error) {
        if (!failure) failure = CoreError::io(IoError::from_errno(error));
    }
};

// One file's data, opened when the writer starts reading it and checked against the size and time seen
// during the walk once it is read.
class FileReader final : public zip::ZipFileReader {
public:
    // Keeps the path and not a descriptor, so that many readers can wait for zip_close without
    // each holding a file open.
    FileReader(ArchiveRun& run, std::string relative, std::uint64_t size, const struct timespec& modified)
        : run_(run), relative_(std::move(relative)), size_(size), modified_(modified) {}

    std::uint64_t size() const override { return size_; }

    int open() override {
        const int fd = open_below(run_.top, relative_, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP || errno == EXDEV)
                run_.record(ErrorKind::ManagedLinkBlocked);
            else
                run_.record_errno(errno);
            return -1;
        }
        // The count belongs to one opening; finish() compares it with the size seen.
        read_ = 0;
        return fd;
    }

    std::int64_t read(int fd, void* data, std::uint64_t length) override {
        // What finished files have left of the tree limit. The min keeps the unsigned subtraction
        // from wrapping.
        const std::uint64_t budget = kMaxManagedTreeBytes - std::min(run_.bytes, kMaxManagedTreeBytes);
        // At most one byte past the size seen and past the budget: enough to tell either.
        const std::uint64_t limit = std::min(size_, budget) + 1;
        // With size_ 10 and ample budget the limit is 11. After 10 bytes one more is still asked
        // for: an unchanged file answers 0 and ends normally, a grown one delivers byte 11 and is
        // refused below.
        const std::uint64_t want = std::min<std::uint64_t>(length, limit - std::min(read_, limit));
        if (want == 0) return 0;
        const std::int64_t n = zip::read_some(fd, data, want);
        // The caller of read() sees only -1; the reason waits in run_.failure, which
        // write_zip_archive prefers to the library's own error.
        if (n < 0) {
            run_.record_errno(errno);
            return -1;
        }
        read_ += static_cast<std::uint64_t>(n);
        if (read_ > budget) {
            run_.record(ErrorKind::ManagedOperationTooLarge);
            return -1;
        }
        if (read_ > size_) {
            run_.record(ErrorKind::SourceChanged);
            return -1;
        }
        return n;
    }

    // Each test catches a different change: the count a file that shrank or was not read to its
    // end, the size growth after the last read, the time a rewrite of equal length. It asks the
    // open descriptor, hence the very file whose bytes were read.
    bool finish(int fd) override {
        struct stat now {};
        const bool unchanged = ::fstat(fd, &now) == 0 && read_ == size_ &&
                               static_cast<std::uint64_t>(now.st_size) == size_ && same_time(now.st_mtim, modified_);
        if (!unchanged) {
            run_.record(ErrorKind::SourceChanged);
            return false;
        }
        run_.bytes += read_;
        return true;
    }

private:
    ArchiveRun& run_;
    std::string relative_;
    std::uint64_t size_;
    struct timespec modified_;
    std::uint64_t read_ = 0;
};

// A folder's modification time moves when a name in it is added, removed or renamed. Changes to
// file contents do not move it; FileReader watches for those.
struct FolderSeen {
    std::string relative;
    struct timespec modified;
};

// Call order: add_folder for the top, then zip_close, then check_folders_unchanged. The archive
// and the run are borrowed and must outlive these calls.
class ArchiveWriter {
public:
    ArchiveWriter(zip_t* archive, ArchiveRun& run) : archive_(archive), run_(run) {}

    // `below` holds the components from the top folder down; it is empty for the top, which gets
    // no entry of its own. Each level keeps its folder open during the recursion, and entry_name
    // bounds the depth because it refuses too many components before the next level is entered.
    // The first failure ends the whole walk.
    Result<void> add_folder(int folder, const std::vector<std::string>& below) {
        struct stat st {};
        // Taken before the names are listed: were it taken afterwards, a file created in between
        // would be absent from the archive without the later check noticing.
        if (::fstat(folder, &st) != 0) return errno_failure();
        folders_.push_back({join(below), st.st_mtim});
        auto names = list_sorted_names(folder);
        if (!names) return Unexpected(CoreError::io(IoError::from_errno(names.error())));
        // A workspace root's archive holds only the user's content; the folders below are ordinary.
        if (below.empty()) leave_out_workspace_own_names(*names, false);
        for (const std::string& child : *names) {
            struct stat child_st {};
            if (::fstatat(folder, child.c_str(), &child_st, AT_SYMLINK_NOFOLLOW) != 0) return errno_failure();
            std::vector<std::string> path = below;
            path.push_back(child);
            // A link, socket, pipe or device stops the packing; it is not silently left out of the
            // archive.
            if (!S_ISDIR(child_st.st_mode) && !S_ISREG(child_st.st_mode))
                return unfollowed_entry(child_st.st_mode, join(path));
            // Counts files and folders together across all levels, since the counter is a member.
            if (++entries_ > kMaxManagedTreeEntries) return fail(ErrorKind::ManagedOperationTooLarge);
            const std::string name = VANTAREL_TRY(entry_name(path, S_ISDIR(child_st.st_mode)));
            if (S_ISDIR(child_st.st_mode)) {
                if (!zip::add_zip_folder(archive_, name, kEntryStamp))
                    return fail(ErrorKind::ManagedArchiveCreateFailed);
                platform::FileHandle child_fd(
                    platform::open_entry_at(folder, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                // The name was a folder at the fstatat above, so ELOOP or ENOTDIR means something
                // else has taken its place since.
                if (!child_fd.valid())
                    return errno == ELOOP || errno == ENOTDIR ? fail(ErrorKind::ManagedLinkBlocked) : errno_failure();
                VANTAREL_TRY(add_folder(child_fd.get(), path));
                continue;
            }
            const auto size = static_cast<std::uint64_t>(child_st.st_size);
            if (size > kMaxEntryBytes) return fail(ErrorKind::ManagedArchiveCreateFailed);
            // Only registered here. Size and time from this fstatat are what the reader later
            // holds the data to.
            if (!zip::add_zip_file(archive_, name,
                                   std::make_unique<FileReader>(run_, join(path), size, child_st.st_mtim), kEntryStamp))
                return fail(ErrorKind::ManagedArchiveCreateFailed);
        }
        return {};
    }

    // After the data was written: every folder still the one that was walked.
    Result<void> check_folders_unchanged() const {
        for (const FolderSeen& seen : folders_) {
            // Opened again by path, so the comparison is with whatever has that name now; a folder
            // that was removed or replaced by a link counts as changed too.
            platform::FileHandle folder(
                open_below(run_.top, seen.relative, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || !same_time(st.st_mtim, seen.modified))
                return fail(ErrorKind::SourceChanged);
        }
        return {};
    }

private:
    static std::string join(const std::vector<std::string>& components) {
        std::string out;
        for (const std::string& component : components) {
            if (!out.empty()) out += '/';
            out += component;
        }
        return out;
    }

    // Applies the name and size limits that inspect_zip_entries also applies, so a name it would
    // refuse for them fails before any data is written. The slash marks a folder and is added
    // before the length test, so it counts as a byte of the name.
    static Result<std::string> entry_name(const std::vector<std::string>& components, bool is_folder) {
        for (const std::string& component : components) {
            if (!util::is_valid_utf8(component)) return fail(ErrorKind::InvalidManagedName);
            VANTAREL_TRY(validate_managed_name(component));
        }
        if (components.size() > kMaxZipNameComponents) return fail(ErrorKind::ManagedOperationTooLarge);
        std::string name = join(components);
        if (is_folder) name += '/';
        if (name.size() > kMaxZipNameBytes) return fail(ErrorKind::ManagedOperationTooLarge);
        return name;
    }

    zip_t* archive_;
    ArchiveRun& run_;
    std::uint64_t entries_ = 0;
    std::vector<FolderSeen> folders_;
};

// Writes the archive of the folder `top` as `kStagedArchive` in the staging folder and reads it back.
Result<void> write_zip_archive(int top, const StagingFolder& staging) {
    const fs::path path = staging.path() / kStagedArchive;
    int error = 0;
    // ZIP_EXCL refuses a file that already exists. A successful zip_close frees the handle, which
    // is why `archive` is then released and not closed a second time.
    zip::ZipArchive archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!archive) return fail(ErrorKind::ManagedArchiveCreateFailed);
    ArchiveRun run;
    run.top = top;
    ArchiveWriter writer(archive.get(), run);
    VANTAREL_TRY(writer.add_folder(top, {}));
    if (zip_get_num_entries(archive.get(), 0) == 0) {
        // The library writes no file for an archive without entries; its end record alone is one.
        archive.reset();
        // The initialiser fills the other 18 bytes with zeros. 22 bytes is also the shortest file
        // scan_stored_names accepts, so the read-back below covers this archive as well.
        static constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};
        platform::FileHandle file(platform::open_entry_at(staging.fd(), kStagedArchive,
                                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.valid() ||
            platform::write_all_to(file.get(), kEmptyArchive, sizeof kEmptyArchive, kStagedArchive) != 0)
            return fail(ErrorKind::ManagedArchiveCreateFailed);
    } else if (zip_close(archive.get()) != 0) {
        // A reader's recorded reason is more precise than the library's, so it is looked at first.
        if (run.failure) return Unexpected(std::move(*run.failure));
        // A full disk is named as such: there is nothing unsafe about the archive to retry.
        zip_error_t* closing = zip_get_error(archive.get());
        if (zip_error_system_type(closing) == ZIP_ET_SYS && is_storage_full_errno(zip_error_code_system(closing)))
            return Unexpected(CoreError::io(IoError::from_errno(zip_error_code_system(closing))));
        return fail(ErrorKind::ManagedArchiveCreateFailed);
    } else {
        (void)archive.release();
    }
    // A failure recorded by a reader refuses the archive even when zip_close reported success.
    if (run.failure) return Unexpected(std::move(*run.failure));
    VANTAREL_TRY(writer.check_folders_unchanged());

    // Never keep an archive this program would refuse to extract.
    platform::FileHandle written(
        platform::open_entry_at(staging.fd(), kStagedArchive, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!written.valid()) return fail(ErrorKind::ManagedArchiveCreateFailed);
    auto zip = open_zip_for_reading(written.get());
    // Only acceptance matters here; the plan is dropped. A folder holding both "a.txt" and "A.txt"
    // fails at this point, because the inspection refuses two spellings of one name.
    if (!zip || !inspect_zip_entries(*zip)) return fail(ErrorKind::ManagedArchiveCreateFailed);
    return {};
}

}  // namespace

Result<std::string> zip_archive_name(const std::string& folder_name, unsigned n) {
    const std::string suffix = n == 0 ? ".zip" : " (" + std::to_string(n) + ").zip";
    // ".zip" leaves 236 bytes for the stem, " (12).zip" leaves 231. The comparison guards the
    // unsigned subtraction.
    const std::size_t budget = suffix.size() > 240 ? 0 : 240 - suffix.size();
    std::size_t end = 0;
    // Cuts between whole characters: with a budget of 236, a two-byte character starting at byte
    // 235 would end at 237, so it and everything after it is dropped.
    for (std::size_t pos = 0; pos < folder_name.size();) {
        const auto step = util::decode_utf8_step(folder_name, pos);
        if (pos + step.length > budget) break;
        pos += step.length;
        end = pos;
    }
    // Trimmed after the cut, which may itself leave a space or dot at the end. "notes. " becomes
    // "notes"; a name of dots only becomes empty and is refused.
    std::string stem = folder_name.substr(0, end);
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty()) return fail(ErrorKind::InvalidManagedName);
    std::string candidate = stem + suffix;
    VANTAREL_TRY(validate_managed_name(candidate));
    return candidate;
}

Result<CreatedTree> zip_folder_on_disk(const fs::path& managed_root, const fs::path& folder_path) {
    const fs::path folder = VANTAREL_TRY(resolve_managed_path(managed_root, folder_path, true));
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return errno_failure();
    if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::InvalidEntry);
    // The archive is placed beside the folder, which for the root would be outside it.
    if (folder == managed_root.lexically_normal()) return fail(ErrorKind::ManagedRootProtected);
    const std::string name = folder.filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) return fail(ErrorKind::InvalidManagedName);
    // An early answer only; add_folder and FileReader count again, since the tree may grow
    // afterwards.
    VANTAREL_TRY(check_managed_tree_size(folder));
    if (!folder.has_parent_path()) return fail(ErrorKind::ManagedRootMismatch);
    const fs::path parent_path = VANTAREL_TRY(resolve_managed_path(managed_root, folder.parent_path(), true));
    platform::FileHandle parent = VANTAREL_TRY(open_folder(parent_path));
    // A name that can never be used is refused before anything is written.
    VANTAREL_TRY(zip_archive_name(name, 0));
    // From here on the contents are reached through this descriptor, so renaming the folder does
    // not switch the walk to another one.
    platform::FileHandle top(
        platform::open_entry_at(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.valid()) return errno == ELOOP || errno == ENOTDIR ? fail(ErrorKind::ManagedLinkBlocked) : errno_failure();

    StagingFolder staging = VANTAREL_TRY(StagingFolder::create(managed_root));
    // Gathers the steps that follow the creation of the staging folder into one result, so
    // end_with receives failures as well as success; a VANTAREL_TRY in the outer function would
    // return past it.
    auto finish = [&]() -> Result<CreatedTree> {
        VANTAREL_TRY(write_zip_archive(top.get(), staging));
        CreatedTree created;
        // Computed while the file still has its staged name, because publishing moves it away.
        created.fingerprint = VANTAREL_TRY(managed_tree_digest_at(staging.fd(), kStagedArchive));
        // For a folder "photos" the callback offers "photos.zip" for 0 and "photos (1).zip" for 1.
        created.path = VANTAREL_TRY(staging.publish_checked(kStagedArchive, parent.get(), managed_root, parent_path,
                                                            [&](unsigned n) { return zip_archive_name(name, n); }));
        return created;
    };
    return staging.end_with(finish());
}

}  // namespace vantarel::managed_fs
