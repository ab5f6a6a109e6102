#include "managed_fs/managed_text_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "managed_fs/managed_handles.hpp"
#include "managed_fs/managed_paths.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "platform/readable_files.hpp"
#include "platform/temporary_notes.hpp"
#include "util/random.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kTemporaryNameAttempts = 65'536;
constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

Unexpected<CoreError> io_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

Result<void> as_result(Expected<void, IoError> done) { return platform::as_core_result(std::move(done)); }

// ".vantarel-edit-" and six characters from A-Z, a-z and 0-9, each drawn evenly.
std::string temporary_edit_name() {
    std::string name = ".vantarel-edit-";
    while (name.size() < 15 + 6) {
        std::array<std::uint8_t, 16> random{};
        if (!util::random_bytes(random)) continue;
        for (const std::uint8_t byte : random) {
            // 248 = 4 × 62: the bytes above would favour the first characters.
            if (byte < 248 && name.size() < 15 + 6) name.push_back(kNameCharacters[byte % kNameCharacters.size()]);
        }
    }
    return name + ".tmp";
}

// The whole content of `name` in `folder`, read without following a link, as its SHA-256. Anything but
// a regular file there now is not the document that was read: a conflict, never waited on.
Result<util::Sha256Digest> digest_of(int folder, const std::string& name) {
    auto file = platform::open_readable_file_at(folder, name.c_str());
    if (!file)
        return file.error().not_regular ? fail(ErrorKind::TextDocumentSaveConflict) : io_failure(file.error().error);
    util::Sha256Hasher hasher;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(file->handle.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return io_failure(errno);
        if (got == 0) break;
        hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    return hasher.finish();
}

}  // namespace

Result<void> replace_file_contents_atomically(const fs::path& managed_root, const fs::path& path,
                                              std::string_view bytes, const util::Sha256Digest& expected) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry target = VANTAREL_TRY(open_managed_entry(root, path, false));
    if (target.is_directory) return fail(ErrorKind::InvalidFile);
    struct stat attributes {};
    if (::fstat(target.handle.get(), &attributes) != 0) return io_failure(errno);
    const ManagedChild place = VANTAREL_TRY(open_managed_parent(root, target));

    // The folder handle is only a path handle; writing names in it needs a real one.
    const platform::FileHandle folder(
        ::openat(place.folder_handle.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return io_failure(errno);
    // A run killed before the temporary takes the document's place leaves it to the next start.
    const platform::TemporaryNote note(place.folder);
    auto staged = platform::stage_file_at(folder.get(), place.name, bytes, 0600, attributes.st_mode & 07777,
                                          temporary_edit_name, kTemporaryNameAttempts);
    if (!staged) return Unexpected(CoreError::io(std::move(staged).error()));

    if (VANTAREL_TRY(digest_of(folder.get(), place.name)) != expected) return fail(ErrorKind::TextDocumentSaveConflict);
    // This platform's read-only attribute: the owner may not write the file. A rename would replace it
    // regardless, so the save stops here as the replacement of a read-only file must.
    if ((attributes.st_mode & S_IWUSR) == 0) return io_failure(EACCES);
    return as_result(staged->put_in_place(true));
}

Result<fs::path> write_new_managed_text_file(const fs::path& managed_root, const fs::path& path,
                                             std::string_view text) {
    if (text.size() > kMaxRecoveryDraftBytes || text.find('\0') != std::string_view::npos)
        return fail(ErrorKind::InvalidTextDocumentContent);
    if (!path.has_parent_path() || path.parent_path() == path) return fail(ErrorKind::ManagedRootMismatch);
    if (!path.has_filename()) return fail(ErrorKind::InvalidManagedName);
    const std::string name = util::utf8_lossy(path.filename().string());
    VANTAREL_TRY(validate_new_managed_name(name));

    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedChild place = VANTAREL_TRY(open_managed_child(root, path.parent_path(), name));
    VANTAREL_TRY(ensure_child_absent(place));
    const platform::FileHandle folder(
        ::openat(place.folder_handle.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return io_failure(errno);
    const platform::TemporaryNote note(place.folder);
    auto staged = platform::stage_file_at(folder.get(), place.name, text, 0666, std::nullopt, temporary_edit_name,
                                          kTemporaryNameAttempts);
    if (!staged) return Unexpected(CoreError::io(std::move(staged).error()));
    // Never over an entry that appeared meanwhile.
    if (auto placed = staged->put_in_place(false); !placed) {
        if (placed.error().raw_os_error() == EEXIST) return fail(ErrorKind::ManagedDestinationExists);
        return Unexpected(CoreError::io(std::move(placed).error()));
    }
    const ManagedEntry created = VANTAREL_TRY(open_managed_entry(root, place.path(), false));
    return created.path;
}

}  // namespace vantarel::managed_fs
