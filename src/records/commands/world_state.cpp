/*
 * Builds one entry of the start-up world index from a stored row, keeping damaged worlds listed
 * instead of dropping them. Only an unreadable or null identifier yields no entry; other defects
 * show as the placeholder name, an absent optional or a false loadable flag.
 */
#include "records/commands/world_state.hpp"

#include <algorithm>
#include <limits>

#include "util/text_case.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::records {

bool reads_as_uuid(std::string_view text) { return util::Uuid::parse(text).has_value(); }

std::optional<std::string> checked_world_name(std::string_view name) {
    const std::string_view trimmed = util::trim_white_space(name);
    // Counted in scalar values after trimming, not bytes: 80 two-byte letters pass, 81 fail, and a
    // name of spaces only has length 0 and is refused.
    const std::size_t length = util::count_scalars(trimmed);
    if (length < 1 || length > 80 || util::contains_control_character(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

std::optional<WorldIndexEntryDto> world_index_entry(const StoredWorldMetadata& stored) {
    if (!stored.id.readable || !stored.id.value) return std::nullopt;
    WorldIndexEntryDto entry;
    entry.id = *stored.id.value;

    std::optional<std::string> name;
    // Stays none for an unreadable, null or rule-breaking name. The loadable flag tests this
    // optional, not the text, so a world truly named "Damaged world" can still load.
    if (stored.name.readable && stored.name.value) name = checked_world_name(*stored.name.value);
    entry.name = name ? *name : std::string(kDamagedWorldName);

    const auto& salt = stored.password_salt;
    const auto& hash = stored.password_hash;
    entry.password_protected = hash.readable && hash.value.has_value();
    // Salt and hash must both be present or both be null. A salt without a hash gives an entry
    // that is not password protected, yet not loadable either.
    const bool password_consistent = salt.readable && hash.readable && salt.value.has_value() == hash.value.has_value();

    entry.loadable = name.has_value() && reads_as_uuid(entry.id) && password_consistent;

    const auto read = [](const StoredColumn<std::int64_t>& column) {
        return column.readable ? column.value : std::nullopt;
    };
    const auto cells = [&](const StoredColumn<std::int64_t>& column) -> std::optional<std::int32_t> {
        const auto value = read(column);
        // The range test must come before the narrowing cast: 2147483647 passes, while 0 and
        // 2147483648 become none.
        if (!value || *value < 1 || *value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        return static_cast<std::int32_t>(*value);
    };
    entry.grid_width = cells(stored.grid_width);
    entry.grid_depth = cells(stored.grid_depth);
    entry.created_at = read(stored.created_at);
    entry.updated_at = read(stored.updated_at);
    return entry;
}

}  // namespace vantarel::records

namespace vantarel::records {

VANTAREL_JSON_CODEC(WorldIndexEntryDto);
VANTAREL_JSON_CODEC(StartupIndexDto);
VANTAREL_JSON_CODEC(BootstrapDto);
VANTAREL_JSON_CODEC(WorldStateDto);
VANTAREL_JSON_CODEC(WorldSwitchDto);
VANTAREL_JSON_CODEC(FolderWorldResultDto);
VANTAREL_JSON_CODEC(PackageExportResultDto);
VANTAREL_JSON_CODEC(PackageImportResultDto);
VANTAREL_JSON_CODEC(WorldBackupDto);
VANTAREL_JSON_CODEC(UndoStatusDto);
VANTAREL_JSON_CODEC(UndoResultDto);

}  // namespace vantarel::records
