#include "storage/worlds/new_world_discard.hpp"

#include <string_view>
#include <utility>

#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/worlds/world_contents_removal.hpp"

namespace vantarel::storage {
namespace {

Result<void> discard_in_transaction(Connection& c, const NewWorldDiscard& d) {
    VANTAREL_TRY(remove_world_contents(
        c, WorldContentsRemoval{d.world_id, std::nullopt, d.registered_source_ids, IdentityAliases::Remove}));

    const std::int64_t now = now_unix_millis();
    if (d.previous_managed_sync) {
        const auto& previous = *d.previous_managed_sync;
        VANTAREL_TRY(
            set_managed_home_world(c, previous.home_room_id, previous.landing_grid_x, previous.landing_grid_z, now));
    }

    return write_active_world_id(c, d.previous_active_world_id, now);
}

}  // namespace

Result<void> discard_new_world(DatabasePool& pool, const NewWorldDiscard& discard) {
    return run_in_immediate_transaction(pool, [&discard](Connection& c) { return discard_in_transaction(c, discard); });
}

Result<std::set<std::string>> folder_source_ids(DatabasePool& pool) {
    auto read = pool.run([](Connection& c) -> SqlResult<Result<std::set<std::string>>> {
        std::set<std::string> ids;
        auto statement = c.prepare("SELECT id FROM folder_sources");
        if (!statement) return Unexpected(std::move(statement).error());
        for (;;) {
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) return Result<std::set<std::string>>(std::move(ids));
            ids.insert(statement->column_text(0));
        }
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
}

Result<std::vector<std::string>> folder_sources_added_since(DatabasePool& pool, const std::set<std::string>& before) {
    auto read = pool.run([&before](Connection& c) -> SqlResult<std::vector<std::string>> {
        std::vector<std::string> added;
        auto statement = c.prepare("SELECT id FROM folder_sources ORDER BY created_at, rowid");
        if (!statement) return Unexpected(std::move(statement).error());
        for (;;) {
            auto row = statement->step();
            if (!row) return Unexpected(std::move(row).error());
            if (!*row) return added;
            std::string id = statement->column_text(0);
            if (!before.contains(id)) added.push_back(std::move(id));
        }
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
}

}  // namespace vantarel::storage
