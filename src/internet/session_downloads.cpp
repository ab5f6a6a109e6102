/*
 * Checks the destination and then the session file before it writes anything, so that a refusal at
 * that stage leaves no trace on disk. The copy goes to a temporary file, and the publishing step
 * runs only when the copy succeeded. Any later failure ends in one cleanup that unlinks the
 * temporary name.
 */
#include "internet/session_downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/durable_files.hpp"
#include "platform/file_handle.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;

namespace {

Unexpected<CoreError> download_failed() { return Unexpected(CoreError(ErrorKind::InternetWorldDownloadFailed)); }

}  // namespace

Result<void> publish_downloaded_file(const fs::path& temporary, const fs::path& destination) {
    // A rename replaces an existing file in one step; a failed rename is always a failure.
    if (!platform::rename_replacing(temporary, destination) || !platform::flush_folder(destination.parent_path()))
        return download_failed();
    return {};
}

Result<void> copy_session_file_to_destination(const fs::path& source, std::uint64_t expected_size,
                                              const fs::path& destination) {
    const fs::path folder = destination.parent_path();
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return download_failed();
    // lstat looks at the destination name itself, so a link is refused rather than followed; a
    // name that does not exist yet passes.
    if (::lstat(destination.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)))
        return download_failed();
    const std::string name = destination.filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) return download_failed();
    // The temporary file shares the destination's folder so that the rename stays on one file
    // system, and the fresh UUID keeps two saves of the same name apart.
    const fs::path temporary = folder / ("." + name + "." + util::Uuid::new_v7().to_string() + ".partial");

    const platform::FileHandle input(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!input.valid()) return fail(ErrorKind::InternetWorldSessionExpired);
    if (::fstat(input.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != expected_size)
        return fail(ErrorKind::InternetWorldSessionExpired);

    // At most one byte more than the session file held is read, so that a file that grew is noticed.
    Result<void> done;
    if (!platform::copy_file_flushed(source, temporary, 0644, expected_size)) done = download_failed();
    if (done) done = publish_downloaded_file(temporary, destination);
    // If the rename worked and only the folder flush failed, the temporary name is already gone
    // and this unlink does nothing.
    if (!done) ::unlink(temporary.c_str());
    return done;
}

}  // namespace vantarel::internet
