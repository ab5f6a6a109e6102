/*
 * Gives the size of the chosen package file, or opens it and gives the handle together with the
 * size. Opening runs the path check first, then repeats it on the open descriptor, so the size
 * returned belongs to the file that will be read. System call failures become import errors that
 * name the phase; a wrong file type gets one shared message.
 */
#include "package/selected_package_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "package/package_errors.hpp"

namespace vantarel::package {
namespace {

Unexpected<CoreError> not_a_regular_file() {
    return invalid_world_package_detail("the selected package is not a regular file");
}

}  // namespace

CoreError selected_package_io_error(std::string_view phase, const std::filesystem::path& path, int error_number) {
    return CoreError(
        StorageIoError::for_path("import", phase, "selected package", path, IoError::from_errno(error_number)));
}

Result<std::uint64_t> selected_package_size(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Saved now, because lstat() may overwrite errno. A link whose target is gone passes
        // lstat() with the link's own mode and is refused below as not a regular file; this number
        // is reported only if lstat() fails too.
        const int followed = errno;
        if (::lstat(path.c_str(), &st) != 0)
            return Unexpected(selected_package_io_error("read_package_metadata", path, followed));
    }
    if (!S_ISREG(st.st_mode)) return not_a_regular_file();
    return static_cast<std::uint64_t>(st.st_size);
}

Result<SelectedPackageFile> open_selected_package(const std::filesystem::path& path) {
    VANTAREL_TRY(selected_package_size(path));
    // Non-blocking, so that a FIFO put in the file's place between the check and the open cannot hang us;
    // a regular file reads the same either way.
    platform::FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.valid()) return Unexpected(selected_package_io_error("open_selected_package", path, errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return Unexpected(selected_package_io_error("read_package_metadata", path, errno));
    if (!S_ISREG(st.st_mode)) return not_a_regular_file();
    const int flags = ::fcntl(file.get(), F_GETFL);
    // Later reads get ordinary blocking mode; if the flags cannot be read, the file stays as
    // opened.
    if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    return SelectedPackageFile{std::move(file), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace vantarel::package
