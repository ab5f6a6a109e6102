#include "storage/boxes/unpacked_sources.hpp"

#include "storage/boxes/box_source_rows.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/database/sql_result.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<EntrySource> source_for_unpacked_entry(Connection& c, const SourceLocator& locator, bool is_file,
                                              bool folder_managed, std::int64_t now) {
    const std::string_view kind = is_file ? "file" : "directory";
    auto found = VANTAREL_TRY(
        prepare(c, "SELECT f.id, f.source_kind, f.managed FROM folder_sources f WHERE f.locator_hash = ?"));
    found.bind_blob(1, locator.locator_hash);
    if (VANTAREL_TRY(step(found))) {
        if (found.column_text(1) != kind) return fail(ErrorKind::CorruptData);
        if (VANTAREL_TRY(source_has_box(c, found.column_text(0))))
            return fail(is_file ? ErrorKind::DuplicateFile : ErrorKind::DuplicateFolder);
        EntrySource source{found.column_text(0), folder_managed || found.column_int64(2) != 0};
        auto reuse = VANTAREL_TRY(prepare(
            c,
            "UPDATE folder_sources SET display_name = ?1, status = 'available', managed = ?2, last_seen_at = ?3, "
            "updated_at = ?3, revision = revision + 1 WHERE id = ?4"));
        reuse.bind(1, locator.display_name).bind(2, source.managed ? 1 : 0).bind(3, now).bind(4, source.id);
        VANTAREL_TRY(run(reuse));
        return source;
    }
    EntrySource source{util::Uuid::new_v7().to_string(), folder_managed};
    auto insert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind, "
                "identity_value, status, source_kind, managed, last_seen_at, revision, created_at, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'available', ?8, ?9, ?10, 1, ?10, ?10)"));
    insert.bind(1, source.id).bind(2, locator.platform).bind_blob(3, bytes_of(locator.native_locator));
    insert.bind_blob(4, locator.locator_hash).bind(5, locator.display_name).bind(6, locator.identity_kind);
    insert.bind_blob(7, bytes_of(locator.identity_value)).bind(8, kind).bind(9, folder_managed ? 1 : 0).bind(10, now);
    VANTAREL_TRY(run(insert));
    return source;
}

Result<void> mark_unpacked_folder_source(Connection& c, std::string_view source_id, bool folder_moved,
                                         std::int64_t now) {
    auto status = VANTAREL_TRY(
        prepare(c,
                "UPDATE folder_sources SET status = ?1, last_seen_at = ?2, updated_at = ?2, revision = revision + 1 "
                "WHERE id = ?3"));
    status.bind(1, folder_moved ? "missing" : "available").bind(2, now).bind(3, source_id);
    return run(status);
}

}  // namespace vantarel::storage
