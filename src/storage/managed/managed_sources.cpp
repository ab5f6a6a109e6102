/*
 * Reads the sources that sync entries at depth 1 point to, and removes a source with all that
 * shows it. Both reads join managed_sync_entries to folder_sources and return a source once even
 * when several entries name it; the path read also asks for managed and available rows and decodes
 * their locators. The removal runs on the caller's connection and opens no transaction itself.
 */
#include "storage/managed/managed.hpp"

#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/posters/posters.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
Result<void> delete_managed_source_with_objects(Connection& c, std::string_view source_id,
                                                LocalContentChanges& changes) {
    // The ids are collected before anything is removed, because they are listed from the rows that
    // the next calls delete; listed afterwards, the change record would stay empty.
    for (auto& id : VANTAREL_TRY(list_source_box_ids(c, source_id))) changes.removed_box_ids.insert(std::move(id));
    for (auto& id : VANTAREL_TRY(list_source_wall_poster_ids(c, source_id)))
        changes.removed_poster_ids.insert(std::move(id));
    VANTAREL_TRY(remove_source_wall_posters_of(c, source_id));
    VANTAREL_TRY(remove_source_boxes(c, source_id));
    return delete_source_row(c, source_id);
}

Result<std::vector<ManagedTopLevelSource>> read_managed_top_level_sources(Connection& c) {
    // MAX folds the entries of one source into one flag: with entries flagged 0 and 1 the source
    // counts as suppressed.
    auto listed = VANTAREL_TRY(
        sql(c.prepare("SELECT s.id, s.source_kind, MAX(e.representation_suppressed) FROM managed_sync_entries e "
                      "JOIN folder_sources s ON s.id = e.folder_source_id WHERE e.relative_depth = 1 AND "
                      "s.storage_scope = 'portable' AND s.status <> 'missing' GROUP BY s.id, s.source_kind")));
    std::vector<ManagedTopLevelSource> sources;
    while (VANTAREL_TRY(sql(listed.step()))) {
        // The kind is read only to check it. One unknown kind fails the whole read instead of
        // dropping that source from the list.
        if (!json::from_wire_name<records::SourceKind>(listed.column_text(1)))
            return Unexpected(CoreError(ErrorKind::CorruptData));
        sources.push_back({listed.column_text(0), listed.column_int64(2) != 0});
    }
    return sources;
}

Result<std::vector<ManagedTopLevelSourcePath>> read_managed_top_level_source_paths(DatabasePool& pool) {
    using Paths = std::vector<ManagedTopLevelSourcePath>;
    // Two results are nested: the outer one carries SQL failures, the inner one a row whose
    // contents are refused. Only the outer error is wrapped as a database error at the end; the
    // inner one reaches the caller with its own kind.
    auto read = pool.run([](Connection& c) -> SqlResult<Result<Paths>> {
        auto rows = c.prepare(
            "SELECT DISTINCT sources.id, sources.platform, sources.locator_native FROM "
            "managed_sync_entries entries JOIN folder_sources sources ON sources.id = "
            "entries.folder_source_id WHERE entries.relative_depth = 1 AND sources.storage_scope = "
            "'portable' AND sources.managed = 1 AND sources.status = 'available'");
        if (!rows) return Unexpected(std::move(rows).error());
        Paths out;
        for (;;) {
            auto stepped = rows->step();
            if (!stepped) return Unexpected(std::move(stepped).error());
            if (!*stepped) break;
            const RowColumns columns(*rows);
            auto platform = columns.text("platform");
            if (!platform) return Result<Paths>(Unexpected(std::move(platform).error()));
            // Blob and text are both accepted as raw locator bytes. NULL or a number is refused
            // here, before it could be read as an empty or converted path.
            if (rows->column_class(2) != Statement::StorageClass::Blob &&
                rows->column_class(2) != Statement::StorageClass::Text)
                return Result<Paths>(Unexpected(CoreError::database(SqlFailure::layer("locator_native is not bytes"))));
            const auto native = rows->column_blob(2);
            auto path = decode_native_locator(
                *platform, std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
            if (!path) return Result<Paths>(Unexpected(std::move(path).error()));
            auto id = columns.text("id");
            if (!id) return Result<Paths>(Unexpected(std::move(id).error()));
            out.push_back({std::move(*id), std::move(*path)});
        }
        return Result<Paths>(std::move(out));
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
}

}  // namespace vantarel::storage
