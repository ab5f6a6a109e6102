/*
 * Writes, renames and copies files so that a result counts as done only once its bytes have been
 * flushed. The whole-file writes on a path open the folder, stage the bytes in a temporary sibling
 * with stage_file_at, then let put_in_place close it, rename it to the target and flush the
 * folder, in that order. Other functions write straight to a new name, in one call or as
 * start_new_file followed by finish(). StagedFile and StartedFile own their entry on disk: a flag
 * records completion, and the destructor unlinks the entry while that flag is unset.
 */
#include "platform/durable_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_calls.hpp"
#include "platform/file_faults.hpp"
#include "platform/temporary_notes.hpp"
#include "util/uuid.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;

using IoResult = Expected<void, IoError>;

Unexpected<IoError> os_error(int error) { return Unexpected(IoError::from_errno(error)); }

// Runs one guarded step: the armed fault's errno, or the step's own result (0, or -1 and errno).
template <class Call>
auto guarded(FileStep step, std::string_view name, Call&& call) -> decltype(call()) {
    // On a fault the call is not made at all; errno and -1 stand in for its result, so callers
    // need one error check for both cases.
    if (const int error = injected_file_fault(step, name); error != 0) {
        errno = error;
        return -1;
    }
    return call();
}

// Writes every byte, repeating writes the system interrupted or cut short.
IoResult write_all(int fd, std::string_view name, std::string_view bytes) {
    while (!bytes.empty()) {
        // The seam is asked on each turn, so a fault can hit a later piece of the same write. If
        // 10 bytes are given and write takes 4, the next turn offers the remaining 6; empty input
        // makes no call and succeeds.
        const ssize_t n = guarded(FileStep::WriteFile, name, [&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        // A zero return makes no progress and sets no errno, so without this the loop could spin
        // forever.
        if (n == 0) return os_error(EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

IoResult flush(const FileHandle& fd, std::string_view name) {
    if (guarded(FileStep::FlushFile, name, [&] { return ::fsync(fd.get()); }) != 0) return os_error(errno);
    return {};
}

// Closes a written file; the descriptor is closed either way.
IoResult close_written(FileHandle& fd, std::string_view name) {
    // Taken out of the handle first, so that its destructor does not close the same number a
    // second time.
    const int raw = fd.release();
    if (guarded(FileStep::CloseFile, name, [&] { return ::close(raw); }) != 0) {
        const int error = errno;
        ::close(raw);  // the seam failed before the real close
        return os_error(error);
    }
    return {};
}

IoResult flush_open_folder(int folder, std::string_view name) {
    if (guarded(FileStep::FlushFolder, name, [&] { return ::fsync(folder); }) != 0) return os_error(errno);
    return {};
}

// A file system without RENAME_NOREPLACE (EINVAL) still gets a move that never replaces: a hard link
// fails when the name is taken, and the old name is dropped afterwards.
IoResult rename_at(int from_folder, const char* from, int to_folder, const char* to, std::string_view name,
                   unsigned flags) {
    const int done =
        guarded(FileStep::Rename, name, [&] { return ::renameat2(from_folder, from, to_folder, to, flags); });
    if (done == 0) return {};
    // Errors such as EEXIST are final. Only EINVAL on a no-replace move leads to the hard link,
    // because a plain rename passes no flag that the file system could refuse.
    if (errno != EINVAL || (flags & RENAME_NOREPLACE) == 0) return os_error(errno);
    if (::linkat(from_folder, from, to_folder, to, 0) != 0) return os_error(errno);
    if (::unlinkat(from_folder, from, 0) != 0) return os_error(errno);
    return {};
}

IoResult rename_with(const fs::path& from, const fs::path& to, unsigned flags) {
    return rename_at(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), to.native(), flags);
}

// A folder opened for flushing and for the steps of a whole-file write; `.` stands for the current
// folder of a bare name.
Expected<FileHandle, IoError> open_folder_of(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return os_error(errno);
    return fd;
}

// The shared path of both whole-file writes on a path: ".<name>-<uuid>.partial" beside the target.
IoResult write_through_sibling(const fs::path& path, std::string_view bytes, mode_t mode, bool replace) {
    if (!path.has_filename()) return os_error(EISDIR);
    // Opened first, so that a folder that cannot be flushed stops the write before anything changes.
    auto folder = open_folder_of(path);
    if (!folder) return Unexpected(std::move(folder).error());
    const std::string name = path.filename().native();
    // The sibling can be in any of the user's folders: the note lets the next start find one a kill left.
    std::error_code ignored;
    const TemporaryNote note(fs::absolute(path, ignored).parent_path());
    const SiblingNamer namer = [&] { return "." + name + "-" + util::Uuid::new_v7().to_string() + ".partial"; };
    // Declared after the folder handle and the note, so it is destroyed before them: its
    // destructor still needs the open folder to unlink the sibling. Without an exact mode the
    // umask applies, and sixteen taken names in a row end in EEXIST.
    auto staged = stage_file_at(folder->get(), name, bytes, mode, std::nullopt, namer, 16);
    if (!staged) return Unexpected(std::move(staged).error());
    return staged->put_in_place(replace);
}

}  // namespace

// Marks the source as placed, so that only the new object unlinks the temporary name.
// stage_file_at depends on this when it returns its local object inside an Expected.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : folder_(other.folder_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      placed_(std::exchange(other.placed_, true)) {}

StagedFile::~StagedFile() {
    if (!placed_) ::unlinkat(folder_, temporary_.c_str(), 0);
}

IoResult StagedFile::put_in_place(bool replace) {
    // Also true for a moved-from object, which no longer owns a file.
    if (placed_) return os_error(EINVAL);
    // The steps on the temporary sibling are guarded under the target's name, the one a caller knows.
    if (auto closed = close_written(file_, target_); !closed) return closed;
    const unsigned flags = replace ? 0u : static_cast<unsigned>(RENAME_NOREPLACE);
    if (auto moved = rename_at(folder_, temporary_.c_str(), folder_, target_.c_str(), target_, flags); !moved)
        return moved;
    // Set as soon as the rename succeeds, since the temporary name is gone by then. If the folder
    // flush below fails, the caller gets an error although the new file already stands under the
    // target name.
    placed_ = true;
    return flush_open_folder(folder_, target_);
}

Expected<StagedFile, IoError> stage_file_at(int folder, std::string_view target, std::string_view bytes, mode_t mode,
                                            std::optional<mode_t> exact_mode, const SiblingNamer& namer,
                                            unsigned attempts) {
    const std::string target_name(target);
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        std::string temporary = namer();
        FileHandle file(guarded(FileStep::CreateFile, target_name, [&] {
            return ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        }));
        if (!file.valid() && errno == EEXIST) continue;
        if (!file.valid()) return os_error(errno);
        // From here on the object owns the entry, so each early return below removes it. The error
        // is read from errno before that destructor runs, so the unlink cannot change what is
        // reported.
        StagedFile staged(folder, target_name, std::move(temporary), std::move(file));
        // fchmod ignores the umask, unlike the mode passed to openat: under umask 077, mode 0644
        // gives 0600 at creation but 0644 here.
        if (exact_mode && ::fchmod(staged.file_.get(), *exact_mode) != 0) return os_error(errno);
        if (auto written = write_all(staged.file_.get(), target_name, bytes); !written)
            return Unexpected(std::move(written).error());
        if (auto flushed = flush(staged.file_, target_name); !flushed) return Unexpected(std::move(flushed).error());
        return staged;
    }
    return os_error(EEXIST);
}

IoResult replace_file_durably(const fs::path& path, std::string_view bytes, mode_t mode) {
    return write_through_sibling(path, bytes, mode, true);
}

IoResult create_file_durably(const fs::path& path, std::string_view bytes, mode_t mode) {
    return write_through_sibling(path, bytes, mode, false);
}

IoResult write_new_file_flushed(const fs::path& path, std::string_view bytes, mode_t mode) {
    FileHandle fd(guarded(FileStep::CreateFile, path.native(), [&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    // Returns without unlinking: after EEXIST the entry at this path is not ours to remove.
    if (!fd.valid()) return os_error(errno);
    IoResult written = write_all(fd.get(), path.native(), bytes);
    if (written) written = flush(fd, path.native());
    if (written) written = close_written(fd, path.native());
    if (!written) ::unlink(path.c_str());
    return written;
}

StartedFile::StartedFile(StartedFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), finished_(std::exchange(other.finished_, true)) {}

StartedFile::~StartedFile() {
    if (finished_) return;
    file_.reset();
    ::unlink(path_.c_str());
}

IoResult StartedFile::finish() {
    if (finished_) return os_error(EINVAL);
    // Flushed before the close, since fsync needs the open descriptor and close does not wait for
    // the disk.
    IoResult done = flush(file_, path_.native());
    if (done) done = close_written(file_, path_.native());
    if (!done) return done;  // removed as it goes
    finished_ = true;
    return {};
}

Expected<StartedFile, IoError> start_new_file(const fs::path& path, std::string_view bytes, mode_t mode) {
    FileHandle fd(guarded(FileStep::CreateFile, path.native(), [&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    if (!fd.valid()) return os_error(errno);
    StartedFile started(path, std::move(fd));
    if (auto written = write_all(started.file_.get(), path.native(), bytes); !written)
        return Unexpected(std::move(written).error());
    // Only a start: where the system cannot begin the write-back here, the flush in finish() does it all.
    (void)::sync_file_range(started.file_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return started;
}

IoResult rename_no_replace(const fs::path& from, const fs::path& to) { return rename_with(from, to, RENAME_NOREPLACE); }

IoResult rename_replacing(const fs::path& from, const fs::path& to) { return rename_with(from, to, 0); }

IoResult flush_folder(const fs::path& folder) {
    FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return os_error(errno);
    return flush_open_folder(fd.get(), folder.native());
}

IoResult copy_file_flushed(const fs::path& from, const fs::path& to, mode_t mode,
                           std::optional<std::uint64_t> exact_size) {
    FileHandle in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) return os_error(errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return os_error(errno);
    // Checked on the open descriptor, so the answer is about the file that is then read, even if
    // the name is replaced meanwhile.
    if (!S_ISREG(info.st_mode)) return os_error(EINVAL);
    FileHandle out(open_entry(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out.valid()) return os_error(errno);
    IoResult copied;
    std::vector<char> buffer(1 << 16);
    std::uint64_t total = 0;
    while (copied) {
        std::size_t want = buffer.size();
        // One byte beyond the expected size is asked for, to notice growth without reading on.
        // With exact_size 10 the first read wants 11: a 10-byte file leaves total at 10 and the
        // next read, of 1 byte, returns 0; a longer one can bring total to 11, then want becomes 0
        // and the size check fails.
        if (exact_size) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *exact_size + 1 - total));
        if (want == 0) break;
        const ssize_t got = ::read(in.get(), buffer.data(), want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) copied = os_error(errno);
        if (got <= 0) break;
        total += static_cast<std::uint64_t>(got);
        copied = write_all(out.get(), to.native(), std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (copied && exact_size && total != *exact_size) copied = os_error(EIO);
    if (copied) copied = flush(out, to.native());
    if (copied) copied = close_written(out, to.native());
    // Reached only after `out` was created here with O_EXCL, so an entry that existed before is
    // not removed.
    if (!copied) ::unlink(to.c_str());
    return copied;
}

}  // namespace vantarel::platform
