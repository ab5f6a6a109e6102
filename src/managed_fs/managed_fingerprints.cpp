/*
 * Reduces a file or folder tree to one digest and compares it with an earlier one. A single hasher
 * is fed through a recursion in which each entry is looked up by name in its parent's open
 * descriptor; a failure anywhere ends the walk without a digest.
 */
#include "managed_fs/managed_fingerprints.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "managed_fs/managed_entry_properties.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

namespace {

// The lengths are explicit because the text starts with a NUL, where a plain C string would end: 1
// + 9 + 1 = 11 bytes here, 1 + 4 + 1 = 6 below.
constexpr std::string_view kFolderMarker{"\0directory\0", 11};
constexpr std::string_view kFileMarker{"\0file\0", 6};
constexpr std::size_t kChunk = 65'536;

class TreeHasher {
public:
    Result<void> feed(int folder, const std::string& name, const std::string& relative) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_failure();
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return unfollowed_entry(st.st_mode, relative);
        hasher_.update(util::utf8_lossy(relative));
        if (S_ISDIR(st.st_mode)) {
            hasher_.update(kFolderMarker);
            platform::FileHandle child(
                platform::open_entry_at(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.valid()) return errno == ELOOP ? fail(ErrorKind::ManagedLinkBlocked) : errno_failure();
            auto names = list_sorted_names(child.get());
            if (!names) return Unexpected(CoreError::io(IoError::from_errno(names.error())));
            // Sorted order keeps the digest independent of how the file system lists names. Each
            // level keeps its folder open until its children are done.
            for (const std::string& entry : *names)
                VANTAREL_TRY(feed(child.get(), entry, relative.empty() ? entry : relative + "/" + entry));
            return {};
        }
        hasher_.update(kFileMarker);
        std::uint8_t size[8];
        // Lowest byte first whatever the machine's byte order: a size of 258 gives 2, 1 and six
        // zeros.
        for (int i = 0; i < 8; ++i)
            size[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(st.st_size) >> (8 * i));
        hasher_.update(util::ByteView(size, 8));
        platform::FileHandle file(platform::open_entry_at(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // ELOOP here means a link took the name after fstatat saw a regular file.
        if (!file.valid()) return errno == ELOOP ? fail(ErrorKind::ManagedLinkBlocked) : errno_failure();
        buffer_.resize(kChunk);
        for (;;) {
            const ssize_t n = ::read(file.get(), buffer_.data(), buffer_.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno_failure();
            }
            if (n == 0) return {};
            hasher_.update(util::ByteView(buffer_.data(), static_cast<std::size_t>(n)));
        }
    }

    TreeFingerprint finish() { return hasher_.finish(); }

private:
    util::Sha256Hasher hasher_;
    // One buffer serves every file, since the branch that fills it never recurses.
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

// The empty relative path leaves the item's own name out of the digest, so renaming the item alone
// does not change it.
Result<TreeFingerprint> managed_tree_digest_at(int folder_fd, const std::string& name) {
    TreeHasher hasher;
    VANTAREL_TRY(hasher.feed(folder_fd, name, ""));
    return hasher.finish();
}

Result<TreeFingerprint> managed_tree_digest(const fs::path& path) {
    const std::string name = path.filename().string();
    // A path ending in a slash has no last name to look up in its parent and is refused.
    if (name.empty()) return fail(ErrorKind::ManagedRootMismatch);
    platform::FileHandle parent = VANTAREL_TRY(open_folder(path.parent_path()));
    return managed_tree_digest_at(parent.get(), name);
}

Result<fs::path> verify_managed_tree_fingerprint(const fs::path& managed_root, const fs::path& path,
                                                 const TreeFingerprint& fingerprint) {
    fs::path canonical = VANTAREL_TRY(resolve_managed_path(managed_root, path, false));
    const TreeFingerprint now = VANTAREL_TRY(managed_tree_digest(canonical));
    // An item that can no longer be read returns its own error above; only a completed digest that
    // differs gets here.
    if (now != fingerprint) return fail(ErrorKind::ManagedRollbackUnsafe);
    return canonical;
}

}  // namespace vantarel::managed_fs
