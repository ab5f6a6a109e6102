/*
 * Creates owner-only folders and reads single assignments out of user-dirs text. Creation first
 * collects the missing parts from the bottom up, then makes them from the top down, and finally
 * checks the result again through links. The parsing touches no file: it takes the text line by
 * line, and a line that does not fit the accepted form is skipped without ending the search.
 */
#include "platform/known_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/file_calls.hpp"

namespace vantarel::platform {

namespace {

// Follows links, so a link to a folder counts as a folder. `error` is written only when the answer
// is false.
bool is_directory(const std::filesystem::path& path, int& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

std::string_view trim_leading_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The quoted value after `KEY=`, or none when the line is not of the accepted form.
std::optional<std::filesystem::path> parse_line(std::string_view line, std::string_view key,
                                                const std::filesystem::path& home) {
    line = trim_leading_blanks(line);
    if (!line.starts_with(key)) return std::nullopt;
    line = trim_leading_blanks(line.substr(key.size()));
    // Requiring "=" right after the key and blanks keeps a longer key such as XDG_DOCUMENTS_DIR2
    // from matching XDG_DOCUMENTS_DIR.
    if (!line.starts_with('=')) return std::nullopt;
    line = trim_leading_blanks(line.substr(1));
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);

    bool relative_to_home = false;
    // $HOME must be a whole path component: "$HOME/Docs" and "$HOME" pass, while "$HOMEDIR/Docs"
    // falls through and is refused for not starting with "/".
    if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
        relative_to_home = true;
        line.remove_prefix(5);
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            closed = true;
            break;
        }
        // An escaped quote is taken as a character here and so does not close the value.
        if (c == '\\' && i + 1 < line.size()) c = line[++i];
        value.push_back(c);
    }
    if (!closed) return std::nullopt;
    while (value.size() > 1 && value.back() == '/') value.pop_back();

    if (!relative_to_home) return std::filesystem::path(value);
    std::string joined = home.string();
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    // With home "/home/u/" and the value "$HOME/Docs/", the trimmed parts "/home/u" and "/Docs"
    // join to "/home/u/Docs". A bare "$HOME" or "$HOME/" gives the home itself.
    if (!value.empty() && value != "/") joined += value;
    return std::filesystem::path(joined);
}

}  // namespace

Expected<void, IoError> create_private_directory(const std::filesystem::path& dir) {
    if (dir.empty()) return Unexpected(IoError::custom(IoKind::InvalidInput, "empty directory path"));
    int error = 0;
    if (is_directory(dir, error)) return {};

    // Walk up to the first part that exists, then create downwards.
    std::vector<std::filesystem::path> missing;
    std::filesystem::path current = dir.lexically_normal();
    // A trailing slash leaves an empty last component; dropping it keeps the same folder from
    // being collected twice.
    if (current.has_filename() == false && current.has_parent_path()) current = current.parent_path();
    while (!current.empty()) {
        struct stat st {};
        // lstat sees a dangling link as an existing entry, so the walk stops there and does not
        // try to create a folder over it. Errors other than ENOENT stop it too.
        if (::lstat(current.c_str(), &st) == 0 || errno != ENOENT) break;
        missing.push_back(current);
        if (!current.has_parent_path() || current.parent_path() == current) break;
        current = current.parent_path();
    }
    // The list runs from the deepest part up, so it is walked backwards: each parent must exist
    // before its child.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (make_folder(it->c_str(), 0700) == 0) {
            // The umask may have taken bits away; the folder is meant to be exactly owner-only.
            if (::chmod(it->c_str(), 0700) != 0) return Unexpected(IoError::last_os_error());
            continue;
        }
        int mkdir_error = errno;
        if (mkdir_error == EEXIST && is_directory(*it, error)) continue;  // created by someone else meanwhile
        // EEXIST with something other than a folder in the way is reported as ENOTDIR, which names
        // the real obstacle.
        return Unexpected(IoError::from_errno(mkdir_error == EEXIST ? ENOTDIR : mkdir_error));
    }
    if (!is_directory(dir, error)) return Unexpected(IoError::from_errno(error));
    return {};
}

std::optional<std::filesystem::path> parse_user_dirs_entry(std::string_view text, std::string_view key,
                                                           const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A later line that cannot be parsed leaves an earlier good value in place.
        if (auto value = parse_line(line, key, home)) found = std::move(value);
    }
    return found;
}

}  // namespace vantarel::platform
