/*
 * Works out the data and Documents folders from a chain of sources, taking the first that gives a
 * usable answer. The application's own variables come first, then the XDG settings, then a path
 * under the home directory, which itself comes from HOME or the account lookup. Environment reads
 * go through the lookup given to the constructor. Only the request for the data directory creates
 * anything; the other paths are merely computed.
 */
#include "platform/known_folders_linux.hpp"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace vantarel::platform {

namespace {

constexpr const char* kApplicationFolder = "vantarel";

KnownFolderError locate_error(std::string detail) {
    return KnownFolderError{KnownFolderFailure::CouldNotLocate, std::move(detail), std::nullopt};
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // An empty file yields an empty string, not none, so only a file that cannot be opened counts
    // as absent.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::filesystem::path> account_home_directory() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves `found` null,
    // so both are checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    // pw_dir points into `buffer`, so the path has to be built before this function returns.
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> LinuxKnownFolders::absolute_variable(const char* name) const {
    auto value = env_(name);
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

FolderResult<std::filesystem::path> LinuxKnownFolders::home() const {
    if (auto home = absolute_variable("HOME")) return *home;
    // The lookup may be an empty function, and calling one would throw.
    if (auto home = account_home_ ? account_home_() : std::nullopt) return *home;
    return Unexpected(locate_error("the home directory is not known (HOME is unset and the account has none)"));
}

FolderResult<std::filesystem::path> LinuxKnownFolders::locate_local_data_dir() const {
    // The override is the folder itself, with nothing appended: /data stays /data, whereas
    // XDG_DATA_HOME=/data gives /data/vantarel. An empty value counts as unset.
    if (auto value = env_("VANTAREL_DATA_DIR"); value && !value->empty()) {
        if (value->front() != '/') return Unexpected(locate_error("VANTAREL_DATA_DIR is not an absolute path"));
        return std::filesystem::path(*value);
    }
    if (auto data_home = absolute_variable("XDG_DATA_HOME")) return *data_home / kApplicationFolder;
    auto home = VANTAREL_TRY(this->home());
    return home / ".local" / "share" / kApplicationFolder;
}

FolderResult<std::filesystem::path> LinuxKnownFolders::local_data_dir() {
    auto dir = VANTAREL_TRY(locate_local_data_dir());
    if (auto created = create_private_directory(dir); !created) {
        // Braced initialisers are evaluated from left to right, so the message is built from the
        // error before the error is moved into `cause`.
        return Unexpected(KnownFolderError{KnownFolderFailure::CouldNotPrepare,
                                           "cannot create " + dir.string() + ": " + created.error().display(),
                                           std::move(created).error()});
    }
    return dir;
}

FolderResult<std::filesystem::path> LinuxKnownFolders::documents_dir() {
    if (auto value = env_("VANTAREL_DOCUMENTS_DIR"); value && !value->empty()) {
        if (value->front() != '/') {
            return Unexpected(locate_error("VANTAREL_DOCUMENTS_DIR is not an absolute path"));
        }
        return std::filesystem::path(*value);
    }
    // The home is needed even when XDG_CONFIG_HOME is set, because it replaces $HOME in the parsed
    // value and carries the last fallback.
    auto home = VANTAREL_TRY(this->home());
    std::filesystem::path config = absolute_variable("XDG_CONFIG_HOME").value_or(home / ".config");
    // A missing or unreadable file means the user never configured the folder.
    if (auto text = read_small_file(config / "user-dirs.dirs")) {
        if (auto documents = parse_user_dirs_entry(*text, "XDG_DOCUMENTS_DIR", home)) return *documents;
    }
    return home / "Documents";
}

}  // namespace vantarel::platform
