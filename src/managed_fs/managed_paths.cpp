/*
 * Holds the name rules for entries below the managed root and the path forms of the gate. Names
 * are judged as text alone: check_managed_name serves both public validators, while relative paths
 * have a parser with partly different rules. The resolving functions compare the path with the
 * root first, then open the root and the entry through handles and give back the canonical path.
 * Nothing here changes the disk.
 */
#include "managed_fs/managed_paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "managed_fs/managed_handles.hpp"
#include "platform/file_calls.hpp"
#include "util/device_names.hpp"
#include "util/format_characters.hpp"
#include "util/path_components.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

// Only A to Z change; the bytes of multi-byte UTF-8 characters lie outside that range and stay as
// they are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Empty parts are kept, so "a//b/" gives "a", "", "b" and "", and the parser drops the empty ones.
// The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split_at_slashes(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

bool path_text_allowed(std::string_view text) {
    return !text.empty() && text.size() <= 1024 && text.find('\0') == std::string_view::npos &&
           text.find('\\') == std::string_view::npos;
}

// The rules every component of a relative path shares: no control character, no ":", no trailing
// space or dot, no device.
bool portable_component(std::string_view name) {
    if (name.empty() || name.find(':') != std::string_view::npos || util::contains_control_character(name))
        return false;
    if (name.back() == ' ' || name.back() == '.') return false;
    return !util::is_windows_device_name(name);
}

constexpr std::string_view kForbiddenCharacters = "\"*/:<>?\\|";

}  // namespace

bool is_reserved_managed_name(std::string_view name) {
    const std::string lower = ascii_lower(util::utf8_lossy(name));
    if (lower == "local-worlds" || lower == ".vantarel") return true;
    // The prefix alone is 18 bytes long. ".vantarel-publish-7.partial" is reserved, and so is the
    // same name in capitals, since the comparison uses the lowered text.
    return lower.size() >= 18 && lower.starts_with(".vantarel-publish-") && lower.ends_with(".partial");
}

bool is_workspace_own_name(std::string_view name) {
    return is_reserved_managed_name(name) || ascii_lower(name) == "trash";
}

bool names_show_workspace_root(const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return ascii_lower(name) == ".vantarel"; });
}

void leave_out_workspace_own_names(std::vector<std::string>& names, bool is_workspace_root) {
    // A nested folder that holds ".vantarel" is treated like the managed root, so its "Trash" and
    // "local-worlds" are left out too; in an ordinary folder those names stay.
    if (is_workspace_root || names_show_workspace_root(names)) std::erase_if(names, is_workspace_own_name);
}

namespace {

constexpr std::size_t kMaxManagedNameBytes = 240;

// The name rules, the length last: `too_long` is the answer for a name that breaks only that one.
Result<void> check_managed_name(std::string_view name, ErrorKind too_long) {
    // UTF-8 validity is tested first, because the tests after it read the name as text.
    if (!util::is_valid_utf8(name) || util::trim_white_space(name) != name) return fail(ErrorKind::InvalidManagedName);
    if (name.empty() || name.back() == ' ' || name.back() == '.') return fail(ErrorKind::InvalidManagedName);
    if (util::contains_control_character(name) || name.find_first_of(kForbiddenCharacters) != std::string_view::npos)
        return fail(ErrorKind::InvalidManagedName);
    // With "/" and "\" refused above, "." and ".." are the only names that are not one plain component.
    if (name == "." || name == "..") return fail(ErrorKind::InvalidManagedName);
    if (util::is_windows_device_name(name)) return fail(ErrorKind::InvalidManagedName);
    // Counts bytes, not characters: 120 letters of two bytes each make 240 and pass, while one
    // more makes 242 and is too long.
    if (name.size() > kMaxManagedNameBytes) return fail(too_long);
    return {};
}

}  // namespace

Result<void> validate_managed_name(std::string_view name) {
    return check_managed_name(name, ErrorKind::InvalidManagedName);
}

Result<void> validate_new_managed_name(std::string_view name) {
    VANTAREL_TRY(check_managed_name(name, ErrorKind::ManagedNameTooLong));
    if (util::contains_hidden_format_character(name)) return fail(ErrorKind::InvalidManagedName);
    return {};
}

Result<fs::path> join_managed_child(const fs::path& managed_root, const fs::path& directory, std::string_view name) {
    VANTAREL_TRY(validate_managed_name(name));
    fs::path joined = directory / std::string(name);
    const auto relative = util::components_below(joined, managed_root);
    if (!relative || relative->empty()) return fail(ErrorKind::ManagedRootMismatch);
    // The first component below the root decides, so "/w/local-worlds" and everything under it are
    // refused, while "/w/a/local-worlds" is allowed.
    if (is_reserved_managed_name(relative->front())) return fail(ErrorKind::ManagedRootMismatch);
    return joined;
}

Result<std::vector<std::string>> parse_managed_relative_path(std::string_view text) {
    if (!path_text_allowed(text) || text.front() == '/') return fail(ErrorKind::InvalidManagedName);
    // A drive ("C:") or UNC prefix cannot pass the ":" and "\" rules, so it needs no rule of its own.
    std::vector<std::string> components;
    const auto parts = split_at_slashes(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view name = parts[i];
        if (name.empty()) continue;
        if (name == ".") {
            // "./a" is refused, but "a/./b" gives "a" and "b", just as "a//b" does.
            if (i == 0) return fail(ErrorKind::InvalidManagedName);
            continue;
        }
        // Applies at every depth, unlike the reserved-name check in join_managed_child, so
        // "a/Trash" and "a/local-worlds" are refused as well.
        if (name == ".." || !portable_component(name) || ascii_lower(name) == "trash" || is_reserved_managed_name(name))
            return fail(ErrorKind::InvalidManagedName);
        components.emplace_back(name);
    }
    if (components.empty()) return fail(ErrorKind::InvalidManagedName);
    return components;
}

Result<fs::path> resolve_managed_path(const fs::path& managed_root, const fs::path& path, bool allow_root) {
    // Refusals that need no disk come first, so that a path outside the root never touches it.
    const auto relative = util::components_below(path, managed_root);
    if (!relative) return fail(ErrorKind::ManagedRootMismatch);
    if (!relative->empty() && is_reserved_managed_name(relative->front())) return fail(ErrorKind::ManagedRootMismatch);
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, allow_root));
    return std::move(entry.path);
}

Result<void> check_managed_path(const fs::path& managed_root, const fs::path& path) {
    VANTAREL_TRY(resolve_managed_path(managed_root, path, true));
    return {};
}

Result<bool> managed_path_is_root(const fs::path& managed_root, const fs::path& path) {
    const fs::path canonical = VANTAREL_TRY(resolve_managed_path(managed_root, path, true));
    // The gate has returned the canonical path by now, so comparing it with the root is enough.
    return util::same_path(canonical, managed_root);
}

Result<fs::path> resolve_managed_directory(const fs::path& managed_root, const fs::path& path) {
    const auto relative = util::components_below(path, managed_root);
    if (!relative) return fail(ErrorKind::ManagedRootMismatch);
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedEntry folder = VANTAREL_TRY(open_managed_directory(root, path));
    return std::move(folder.path);
}

Result<fs::path> resolve_empty_managed_directory(const fs::path& managed_root, const fs::path& path) {
    const auto relative = util::components_below(path, managed_root);
    if (!relative) return fail(ErrorKind::ManagedRootMismatch);
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedEntry folder = VANTAREL_TRY(open_managed_directory(root, path));
    // The gate accepts the root as a folder, so it has to be refused here, before its contents are
    // looked at.
    if (util::same_path(folder.path, managed_root)) return fail(ErrorKind::ManagedRootMismatch);
    // Opening "." through the handle lists the very folder the gate opened, whatever its path
    // names by now, and gives a separate descriptor for reading.
    const int listing = platform::open_entry_at(folder.handle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    // On success the directory stream owns the descriptor and closedir closes it; only after a
    // failure does it have to be closed by hand.
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(listing);
        return Unexpected(CoreError::io(IoError::from_errno(error)));
    }
    bool empty = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (item == nullptr) {
            // A read error counts as not empty, because entries may remain that were not seen.
            empty = errno == 0;
            break;
        }
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        empty = false;
        break;
    }
    ::closedir(dir);
    if (!empty) return fail(ErrorKind::ManagedRollbackUnsafe);
    return std::move(folder.path);
}

}  // namespace vantarel::managed_fs
