/*
 * Runs one read of a box joined with its source on the pool, then cuts that row down to the
 * columns each caller needs; both loaders go through load_box_source.
 */
#include "storage/boxes/boxes.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

// The empty optional that read_box_source gives for a missing box becomes NotFound here.
Result<BoxSourceRow> load_box_source(DatabasePool& pool, std::string_view box_id) {
    auto row = VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return read_box_source(c, box_id); }));
    if (!row) return fail(ErrorKind::NotFound);
    return std::move(*row);
}

}  // namespace

Result<BoxHeading> load_box_heading(DatabasePool& pool, std::string_view box_id) {
    BoxSourceRow row = VANTAREL_TRY(load_box_source(pool, box_id));
    return BoxHeading{std::move(row.name), row.managed};
}

Result<BoxSourceColumns> load_box_source_columns(DatabasePool& pool, std::string_view box_id) {
    BoxSourceRow row = VANTAREL_TRY(load_box_source(pool, box_id));
    return BoxSourceColumns{row.managed, std::move(row.source_kind), std::move(row.platform), std::move(row.locator)};
}

}  // namespace vantarel::storage
