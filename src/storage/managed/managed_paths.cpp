/*
 * Decides which names and paths may be used below the managed root. Rules on names work on text
 * alone; rules on locations compare a path with the root and lstat its components.
 * resolve_managed_path combines the location rules with canonicalising, and both checking a path
 * and creating a folder go through it. The root passed in must already be canonical, because
 * canonical paths are compared with its text: with a link among the root's parents, they would
 * appear to lie outside.
 */
#include "storage/managed/managed_paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

// Changes only the bytes A to Z, so multi-byte UTF-8 characters pass through intact and the locale
// plays no part.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Keeps empty parts, which lets the callers choose between refusing and skipping them: "a//b/"
// gives "a", "", "b" and "".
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
    // The limit counts bytes, not characters. Refusing empty text here is what lets the callers
    // use front() and back() directly afterwards.
    return !text.empty() && text.size() <= 1024 && text.find('\0') == std::string_view::npos &&
           text.find('\\') == std::string_view::npos;
}

// The rules every component shares: no control character, no ":", no trailing space or dot, no device.
bool portable_component(std::string_view name) {
    if (name.empty() || name.find(':') != std::string_view::npos || util::contains_control_character(name))
        return false;
    if (name.back() == ' ' || name.back() == '.') return false;
    return !is_device_name(name);
}

// The first component of `relative` (a path relative to the root), or empty for the root itself.
std::string first_component(const fs::path& relative) {
    if (relative.empty() || relative == ".") return {};
    return relative.begin()->string();
}

// The relative path of `path` below `root`, or none when it lies outside.
std::optional<fs::path> below(const fs::path& root, const fs::path& path) {
    // Compares whole components after normalising, without the disk. With root /w, the path
    // /w/a/../b gives "b", the root itself gives ".", and /w2/a gives "../w2/a", which is outside
    // although the text begins alike.
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return relative;
}

Result<void> check_location(const fs::path& root, const fs::path& path, bool allow_root) {
    const auto relative = below(root, path);
    if (!relative) return fail(ErrorKind::ManagedRootMismatch);
    const std::string first = first_component(*relative);
    if (first.empty() && !allow_root) return fail(ErrorKind::ManagedRootMismatch);
    // Only the first component is compared with the reserved names: /w/.vantarel/x is refused,
    // while /w/docs/.vantarel passes.
    if (!first.empty() && is_reserved_managed_name(first)) return fail(ErrorKind::ManagedRootMismatch);
    return {};
}

// No component from the root down to `path` may be a symbolic link; missing ones end the walk.
Result<void> check_no_links(const fs::path& root, const fs::path& path) {
    fs::path current = root.lexically_normal();
    auto relative = below(root, path);
    const auto is_link = [](const fs::path& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    if (is_link(current)) return fail(ErrorKind::ManagedLinkBlocked);
    // A path outside the root passes here, so check_location has to run first.
    if (!relative || *relative == ".") return {};
    for (const fs::path& part : *relative) {
        // Grows the path by one component at a time, since lstat on the full path would report
        // only a link at its end. A component that does not exist counts as no link.
        current /= part;
        if (is_link(current)) return fail(ErrorKind::ManagedLinkBlocked);
    }
    return {};
}

}  // namespace

bool is_reserved_managed_name(std::string_view name) {
    // Bytes that are not valid UTF-8 are replaced before the comparison, and case is ignored, so
    // "Local-Worlds" is reserved too. A publish name needs both its prefix and its ending:
    // ".vantarel-publish-7.partial" is reserved, ".vantarel-publish-7" is not.
    const std::string lower = ascii_lower(util::utf8_lossy(name));
    if (lower == "local-worlds" || lower == ".vantarel") return true;
    return lower.size() >= 18 && lower.starts_with(".vantarel-publish-") && lower.ends_with(".partial");
}

bool is_device_name(std::string_view component) {
    // Windows reserves device names whatever extension follows, so only the part before the first
    // dot counts, less its trailing spaces: "NUL.tar.gz" and "com1 .txt" are devices. "com0",
    // "com10" and "console" are not.
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
    const std::string lower = ascii_lower(stem);
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

Result<std::string> validate_managed_relative_path(std::string_view text, bool allow_trailing_slash) {
    if (!path_text_allowed(text) || text.front() == '/') return fail(ErrorKind::InvalidManagedName);
    if (text.back() == '/' && !allow_trailing_slash) return fail(ErrorKind::InvalidManagedName);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    if (text.empty()) return fail(ErrorKind::InvalidManagedName);
    // An empty part fails portable_component, so "a//b" is refused, while "a/b//" becomes "a/b"
    // when a trailing slash is allowed. Reserved names are not tested here.
    for (std::string_view name : split_at_slashes(text))
        if (name == "." || name == ".." || !portable_component(name)) return fail(ErrorKind::InvalidManagedName);
    return std::string(text);
}

// More lenient about form than validate_managed_relative_path but stricter about names. Repeated
// slashes and a later "." are dropped, so "a//b/./c/" gives a, b and c, but "./a" is refused.
// "trash" and the reserved names are refused at every depth, in either case.
Result<std::vector<std::string>> parse_managed_relative_path(std::string_view text) {
    if (!path_text_allowed(text) || text.front() == '/') return fail(ErrorKind::InvalidManagedName);
    // A drive ("C:") or UNC prefix cannot pass the ":" and "\" rules, so it needs no rule of its own.
    std::vector<std::string> components;
    const auto parts = split_at_slashes(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view name = parts[i];
        if (name.empty()) continue;
        if (name == ".") {
            if (i == 0) return fail(ErrorKind::InvalidManagedName);
            continue;
        }
        if (name == ".." || !portable_component(name) || ascii_lower(name) == "trash" ||
            is_reserved_managed_name(name))
            return fail(ErrorKind::InvalidManagedName);
        components.emplace_back(name);
    }
    if (components.empty()) return fail(ErrorKind::InvalidManagedName);
    return components;
}

Result<fs::path> resolve_managed_path(const fs::path& managed_root, const fs::path& path, bool allow_root) {
    VANTAREL_TRY(check_location(managed_root, path, allow_root));
    VANTAREL_TRY(check_no_links(managed_root, path));
    std::error_code error;
    // The path has to exist, or this fails with Io. The checks before it see the normalised text,
    // in which /w/x/../y no longer contains x; canonical() does follow x if it is a link. The
    // checks are therefore repeated on the result.
    fs::path canonical = fs::canonical(path, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    VANTAREL_TRY(check_location(managed_root, canonical, allow_root));
    VANTAREL_TRY(check_no_links(managed_root, canonical));
    return canonical;
}

Result<void> check_managed_path(const fs::path& managed_root, const fs::path& path) {
    VANTAREL_TRY(resolve_managed_path(managed_root, path, true));
    return {};
}

Result<fs::path> create_managed_folder_on_disk(const fs::path& managed_root, const fs::path& parent,
                                               std::string_view name) {
    const fs::path folder = VANTAREL_TRY(resolve_managed_path(managed_root, parent, true));
    struct stat st;
    // The parent may be the root itself, but a file there passes the path checks, so its type is
    // tested separately.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ErrorKind::InvalidFolder);
    // portable_component does not look for slashes or for "." as a special name, so both are
    // tested here. As in check_location, reserved names matter only directly below the root.
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos || !portable_component(name) ||
        (folder == managed_root.lexically_normal() && is_reserved_managed_name(name)))
        return fail(ErrorKind::InvalidManagedName);
    const fs::path target = folder / std::string(name);
    // lstat makes a dangling link count as taken. errno is read straight after it, and only ENOENT
    // means that the name is free.
    if (::lstat(target.c_str(), &st) == 0) return fail(ErrorKind::ManagedDestinationExists);
    if (errno != ENOENT) return Unexpected(CoreError::io(IoError::last_os_error()));
    if (::mkdir(target.c_str(), 0777) != 0) {
        // Something may have taken the name since the lstat above; mkdir never replaces it, and
        // the answer is the same as for a name found taken earlier.
        if (errno == EEXIST) return fail(ErrorKind::ManagedDestinationExists);
        return Unexpected(CoreError::io(IoError::last_os_error()));
    }
    // The new folder passes the same gate as existing paths, which also yields its canonical path.
    return resolve_managed_path(managed_root, target, false);
}

}  // namespace vantarel::storage
