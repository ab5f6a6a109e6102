/*
 * Judges paths as text without touching the disk. The rules are stacked: split_safe_relative_path
 * settles the outer form and hands each piece to check_safe_path_component, and both normalizing
 * functions build on the split. windows_collision_key stands apart: it refuses nothing, so a path
 * has to meet the rules before its key means anything.
 */
#include "package/package_paths.hpp"

#include "util/device_names.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"

namespace vantarel::package {
namespace {

Unexpected<CoreError> unsafe() { return fail(ErrorKind::UnsafeWorldPackage); }

constexpr std::string_view kReservedCharacters = "\"*/:<>?\\|";

}  // namespace

Result<std::string> check_safe_path_component(std::string_view component) {
    if (component.empty()) return unsafe();
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < component.size();) {
        const util::Utf8Step step = util::decode_utf8_step(component, pos);
        // Names reach this rule decoded; bytes that are not UTF-8 could not name a file portably.
        if (!step.valid || util::is_control_character(step.scalar)) return unsafe();
        // The ASCII test comes first because the cast keeps only the low byte: U+012F would
        // otherwise turn into 0x2F, a slash, and be refused.
        if (step.scalar < 0x80 && kReservedCharacters.find(static_cast<char>(step.scalar)) != std::string_view::npos)
            return unsafe();
        // Counts characters, not bytes: 240 two-byte letters take 480 bytes and still pass.
        if (++characters > kMaxPackageComponentCharacters) return unsafe();
        pos += step.length;
    }
    // Looking at the last byte is enough, since every byte of a multi-byte UTF-8 character is 0x80
    // or above.
    if (component.back() == ' ' || component.back() == '.') return unsafe();
    if (util::is_windows_device_name(component)) return unsafe();
    return std::string(component);
}

Result<std::vector<std::string_view>> split_safe_relative_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return unsafe();
    if (path.find('\\') != std::string_view::npos) return unsafe();
    if (path.size() > kMaxPackagePathBytes) return unsafe();
    std::vector<std::string_view> components;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        components.push_back(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (components.size() > kMaxPackagePathComponents) return unsafe();
    for (std::string_view component : components) {
        // A doubled slash shows up here: "a//b" splits into "a", "" and "b".
        if (component.empty() || component == "." || component == "..") return unsafe();
        VANTAREL_TRY(check_safe_path_component(component));
    }
    return components;
}

Result<std::string> normalize_relative_location(std::string_view location) {
    if (location.empty() || location.find('\\') != std::string_view::npos || location.front() == '/' ||
        location.ends_with("//"))
        return unsafe();
    // Takes off one slash only: "art/" becomes "art".
    if (location.back() == '/') location.remove_suffix(1);
    VANTAREL_TRY(split_safe_relative_path(location));
    return std::string(location);
}

Result<std::filesystem::path> normalize_archive_path(std::string_view path) {
    const std::vector<std::string_view> components = VANTAREL_TRY(split_safe_relative_path(path));
    std::filesystem::path native;
    // Appending an absolute path would replace what is already joined; the checked components hold
    // no slash or colon and so cannot be absolute.
    for (std::string_view component : components) native /= std::filesystem::path(component);
    return native;
}

// "Art. /Hero.PNG" gives "art/hero.png": periods and spaces are stripped from the end of a piece
// in any mixture, and only then is it lower-cased.
std::string windows_collision_key(std::string_view path) {
    std::string key;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        std::string_view piece =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        while (!piece.empty() && (piece.back() == '.' || piece.back() == ' ')) piece.remove_suffix(1);
        key += util::lowercase_full(piece);
        if (slash == std::string_view::npos) break;
        key += '/';
        start = slash + 1;
    }
    return key;
}

}  // namespace vantarel::package
