#include "records/commands/world_state.hpp"

#include <algorithm>
#include <cctype>

#include "util/unicode.hpp"

namespace vantarel::records {
namespace {

bool hex_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Compares ASCII letters without regard to case; other bytes as they are.
int compare_folded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool backup_listed_before(const WorldBackupDto& a, const WorldBackupDto& b) {
    if (const int c = compare_folded(a.source_name, b.source_name); c != 0) return c < 0;
    if (a.created_at != b.created_at) return a.created_at > b.created_at;
    return a.id > b.id;
}

bool reads_as_uuid(std::string_view text) {
    if (text.starts_with("urn:uuid:")) text.remove_prefix(9);
    else if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() == 32) return hex_digits(text);
    if (text.size() != 36) return false;
    for (std::size_t i : {8u, 13u, 18u, 23u})
        if (text[i] != '-') return false;
    return hex_digits(text.substr(0, 8)) && hex_digits(text.substr(9, 4)) && hex_digits(text.substr(14, 4)) &&
           hex_digits(text.substr(19, 4)) && hex_digits(text.substr(24, 12));
}

std::optional<std::string> checked_world_name(std::string_view name) {
    const std::string_view trimmed = util::trim_white_space(name);
    const std::size_t length = util::count_scalars(trimmed);
    if (length < 1 || length > 80 || util::contains_control_character(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

std::optional<WorldIndexEntryDto> world_index_entry(const StoredWorldMetadata& stored) {
    if (!stored.id.readable || !stored.id.value) return std::nullopt;
    WorldIndexEntryDto entry;
    entry.id = *stored.id.value;

    std::optional<std::string> name;
    if (stored.name.readable && stored.name.value) name = checked_world_name(*stored.name.value);
    entry.name = name ? *name : std::string(kDamagedWorldName);

    const auto& salt = stored.password_salt;
    const auto& hash = stored.password_hash;
    entry.password_protected = hash.readable && hash.value.has_value();
    const bool password_consistent =
        salt.readable && hash.readable && salt.value.has_value() == hash.value.has_value();

    entry.loadable = name.has_value() && reads_as_uuid(entry.id) && password_consistent;
    return entry;
}

}  // namespace vantarel::records
