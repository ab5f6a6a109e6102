#include "storage/worlds/world_creation.hpp"

#include "storage/database/sql_result.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "storage/worlds/template_world.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

Result<void> check_world_size(std::int32_t width, std::int32_t depth) {
    const auto fits = [](std::int32_t cells) {
        return cells >= records::kMinWorldCells && cells <= records::kMaxWorldCells;
    };
    if (!fits(width) || !fits(depth)) return fail(ErrorKind::InvalidWorldSize);
    return {};
}

Result<std::string> insert_new_template_world(DatabasePool& pool, const templates::DefaultWorldTemplate& world_template,
                                              std::string_view name) {
    return run_in_immediate_transaction(pool, [&](Connection& c) -> Result<std::string> {
        const std::int64_t sort_order = VANTAREL_TRY(next_world_sort_order(c));
        std::string id = util::Uuid::new_v7().to_string();
        VANTAREL_TRY(insert_template_world(c, id, name, sort_order, world_template.manifest.world));
        return id;
    });
}

}  // namespace vantarel::storage
