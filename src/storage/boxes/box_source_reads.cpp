#include "storage/boxes/box_source_reads.hpp"

#include "storage/database/pool_work.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<BoxHeading> load_box_heading(DatabasePool& pool, std::string_view box_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<BoxHeading> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT COALESCE(b.label_override, f.display_name) AS name, f.managed "
                                                 "FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                                                 "WHERE b.id = ?"));
        statement.bind(1, box_id);
        if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::NotFound);
        return BoxHeading{statement.column_text(0), statement.column_int64(1) != 0};
    });
}

Result<BoxSourceColumns> load_box_source_columns(DatabasePool& pool, std::string_view box_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<BoxSourceColumns> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT f.platform, f.locator_native, f.source_kind, f.managed FROM "
                                                 "boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE "
                                                 "b.id = ?"));
        statement.bind(1, box_id);
        if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::NotFound);
        BoxSourceColumns out;
        out.platform = statement.column_text(0);
        const auto locator = statement.column_blob(1);
        out.locator.assign(locator.begin(), locator.end());
        out.source_kind = statement.column_text(2);
        out.managed = statement.column_int64(3) != 0;
        return out;
    });
}

}  // namespace vantarel::storage
