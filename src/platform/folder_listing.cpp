/*
 * Turns one folder into a sorted list of entries with an upper limit. The asked path is resolved
 * to its real path and opened once, and entries are then examined relative to that open
 * descriptor, so they belong to the folder that was opened even if its path is renamed meanwhile.
 * Links take a further step that finds out where they lead. A failure on a single entry makes it
 * Other, while a failure of the folder itself ends the whole listing with an error.
 */
#include "platform/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/known_folders_linux.hpp"
#include "util/unicode.hpp"

namespace vantarel::platform {

VANTAREL_JSON_CODEC(ListedEntry);
VANTAREL_JSON_CODEC(FolderListing);

namespace fs = std::filesystem;

namespace {

// closedir also closes the descriptor that fdopendir took over, so nothing else may close it.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

ListedEntryKind kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return ListedEntryKind::Folder;
    if (S_ISREG(mode)) return ListedEntryKind::File;
    return ListedEntryKind::Other;
}

// What the link `name` in the folder `dir` says and where it really leads; its kind is what it leads to.
void describe_link(int dir, const fs::path& folder, const std::string& name, ListedEntry& entry) {
    std::string text(4096, '\0');
    // readlinkat writes no terminating zero, so the returned length decides where the text ends.
    const ssize_t length = ::readlinkat(dir, name.c_str(), text.data(), text.size());
    if (length >= 0) {
        text.resize(static_cast<std::size_t>(length));
        entry.link_text = util::utf8_lossy(text);
    }
    struct stat target {};
    std::error_code error;
    const fs::path real = fs::canonical(folder / name, error);
    // Flag 0 makes fstatat follow the link. When the link leads nowhere, the text read above is
    // kept, and list_folder clears `choosable` because the kind is Other.
    if (error || ::fstatat(dir, name.c_str(), &target, 0) != 0) {
        entry.kind = ListedEntryKind::Other;
        return;
    }
    entry.kind = kind_of(target.st_mode);
    entry.link_target = util::utf8_lossy(real.native());
    // A target whose real path is not exact text cannot be chosen through it.
    if (!util::is_valid_utf8(real.native())) entry.choosable = false;
}

// Files and Other share one rank and are mixed by name. Only ASCII letters are lowered, and the
// raw name breaks ties, so folder "b" and files "C", "a", "A" come out as b, A, a, C.
bool listed_before(const ListedEntry& a, const ListedEntry& b) {
    const auto rank = [](ListedEntryKind kind) { return kind == ListedEntryKind::Folder ? 0 : 1; };
    if (rank(a.kind) != rank(b.kind)) return rank(a.kind) < rank(b.kind);
    const auto lower = [](const std::string& s) {
        std::string out = s;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string la = lower(a.name), lb = lower(b.name);
    if (la != lb) return la < lb;
    return a.name < b.name;
}

}  // namespace

Result<FolderListing> list_folder(const fs::path& folder, bool show_hidden, const FolderListingPlaces& places) {
    // A zero byte would end the path early in the system calls, and a different folder would be
    // opened.
    if (folder.empty() || !folder.is_absolute() || folder.native().find('\0') != std::string::npos)
        return fail(ErrorKind::InvalidFolder);
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return fail(ErrorKind::InvalidFolder);
        return Unexpected(CoreError::io(IoError::from_errno(error.value())));
    }
    // O_NOFOLLOW refuses a link put in place of the last component after canonical ran; that ends
    // as InvalidFolder.
    const int fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int cause = errno;
        if (cause == ENOTDIR || cause == ENOENT || cause == ELOOP) return fail(ErrorKind::InvalidFolder);
        return Unexpected(CoreError::io(IoError::from_errno(cause)));
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        // close may change errno, so the cause is saved first. A failed fdopendir leaves the
        // descriptor with this function.
        const int cause = errno;
        ::close(fd);
        return Unexpected(CoreError::io(IoError::from_errno(cause)));
    }

    FolderListing listing;
    listing.path = util::utf8_lossy(real.native());
    if (real.has_relative_path()) listing.parent = util::utf8_lossy(real.parent_path().native());
    listing.home = util::utf8_lossy(places.home.native());
    listing.documents = util::utf8_lossy(places.documents.native());
    while (true) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        if (item == nullptr) {
            if (errno != 0) return Unexpected(CoreError::io(IoError::from_errno(errno)));
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        if (!show_hidden && name.front() == '.') continue;
        // Checked before adding, so a folder with exactly 5000 listed entries is not marked
        // truncated; the 5001st sets the mark. Skipped hidden entries do not count. The sort below
        // orders only what was kept, in whatever order readdir gave it.
        if (listing.entries.size() == kListedEntryLimit) {
            listing.truncated = true;
            break;
        }
        ListedEntry entry;
        entry.name = util::utf8_lossy(name);
        entry.choosable = util::is_valid_utf8(name);
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.kind = ListedEntryKind::Other;
        } else if (S_ISLNK(st.st_mode)) {
            describe_link(::dirfd(dir.get()), real, name, entry);
        } else {
            entry.kind = kind_of(st.st_mode);
        }
        if (entry.kind == ListedEntryKind::Other) entry.choosable = false;
        listing.entries.push_back(std::move(entry));
    }
    std::sort(listing.entries.begin(), listing.entries.end(), listed_before);
    return listing;
}

// An empty or relative HOME is passed over like an unset one, and "/" is the last resort, so the
// result is an absolute path.
fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return fs::path(home);
    if (auto account = account_home_directory()) return *account;
    return fs::path("/");
}

}  // namespace vantarel::platform
