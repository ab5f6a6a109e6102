// Restoring an undo image. The world tables are emptied child-first and copied back parent-first from
// the image; the workspace rows are kept aside and put back where their owner still exists; the
// player's poses, the active world, the graphics settings and each source's observed availability are
// put back as this device saw them just before the undo.
//
// Emptying rooms, sources, segments and posters also cascades into tables that are neither world
// tables nor kept aside (package identities and links, the local-content mirror, managed references).
// Those rows are copied back from the image too, the links before the posters that require them; the
// two references the cascades set to NULL keep their current value where it still names a row, else
// take the image's.

#include <sqlite3.h>

#include <cstring>

#include "storage/boxes/source_rows.hpp"
#include "storage/database/foreign_keys.hpp"
#include "storage/database/undo.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/managed_sync/managed_sync_entries.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/workspace_session/workspace_rows_aside.hpp"
#include "storage/worlds/world_poses.hpp"

namespace vantarel::storage {
namespace {

// Every table whose rows the restore empties, child-first. The first block are the world tables; the
// second are the tables the cascades of the first would empty, emptied here explicitly so that a row
// without a cascade path cannot survive as a duplicate.
constexpr const char* kDeleteOrder[] = {
    "poster_assets",
    "wall_poster_faces",
    "source_wall_posters",
    "wall_posters",
    "door_locks",
    "floor_lines",
    "plan_lights",
    "boxes",
    "cabinets",
    "plan_segments",
    "folder_sources",
    "rooms",
    "app_preferences",
    "world_standard_links",
    "world_standard_identities",
    "world_standard_metadata",
    "local_world_sync_entries",
    "local_world_sync_state",
    "managed_global_references",
};

// Parent-first. A link must exist before the internet-world poster that needs it.
constexpr const char* kInsertOrder[] = {
    "rooms",
    "folder_sources",
    "app_preferences",
    "world_standard_identities",
    "world_standard_metadata",
    "local_world_sync_state",
    "local_world_sync_entries",
    "managed_global_references",
    "plan_segments",
    "plan_lights",
    "floor_lines",
    "cabinets",
    "boxes",
    "door_locks",
    "world_standard_links",
    "wall_posters",
    "source_wall_posters",
    "wall_poster_faces",
    "poster_assets",
};

// The attached image's schema name.
constexpr const char* kImageSchema = "vantarel_undo";

struct DeviceView {
    std::optional<std::string> active_room_id;
    std::vector<WorldPlayerPose> poses;
    std::vector<SourceSeenState> sources;
};

SqlResult<DeviceView> read_device_view(Connection& connection) {
    DeviceView view;
    auto active = read_stored_active_world_id(connection);
    if (!active) return Unexpected(std::move(active).error());
    view.active_room_id = std::move(*active);
    auto poses = read_player_poses(connection);
    if (!poses) return Unexpected(std::move(poses).error());
    view.poses = std::move(*poses);
    auto sources = read_source_seen_states(connection);
    if (!sources) return Unexpected(std::move(sources).error());
    view.sources = std::move(*sources);
    return view;
}

SqlResult<void> put_device_view_back(Connection& connection, const DeviceView& view) {
    for (const WorldPlayerPose& pose : view.poses)
        if (auto done = restore_player_pose(connection, pose); !done) return done;
    if (view.active_room_id)
        if (auto done = restore_active_world_id(connection, *view.active_room_id); !done) return done;
    for (const SourceSeenState& seen : view.sources)
        if (auto done = restore_source_seen_state(connection, seen); !done) return done;
    return {};
}

// Steps from loading the image to the commit; the caller detaches in every case.
SqlResult<void> restore_attached(Connection& connection, const UndoImage& image) {
    sqlite3* db = connection.handle();
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    if (!buffer) return Unexpected(SqlFailure::layer("out of memory loading the undo image"));
    std::memcpy(buffer, image.data(), image.size());
    const auto size = static_cast<sqlite3_int64>(image.size());
    if (sqlite3_deserialize(db, kImageSchema, buffer, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return Unexpected(connection.last_failure());

    auto view = read_device_view(connection);
    if (!view) return Unexpected(std::move(view).error());

    auto in_transaction = [&]() -> SqlResult<void> {
        if (auto done = defer_foreign_keys_in_sql(connection); !done) return done;
        if (auto done = keep_workspace_rows_aside(connection); !done) return done;
        // The managed-root mirror's references that the cascades set to NULL, and the graphics settings,
        // which are this device's and never undone.
        if (auto done = keep_managed_home_aside(connection); !done) return done;
        if (auto done = keep_managed_entry_sources_aside(connection); !done) return done;
        if (auto done = keep_device_graphics_aside(connection); !done) return done;
        for (const char* table : kDeleteOrder)
            if (auto done = connection.execute(std::string("DELETE FROM main.") + table); !done) return done;
        for (const char* table : kInsertOrder) {
            if (auto done = connection.execute(std::string("INSERT INTO main.") + table + " SELECT * FROM " +
                                               kImageSchema + "." + table);
                !done)
                return done;
        }
        if (auto done = put_workspace_rows_back(connection); !done) return done;
        if (auto done = put_managed_home_back(connection, kImageSchema); !done) return done;
        if (auto done = put_managed_entry_sources_back(connection, kImageSchema); !done) return done;
        if (auto done = put_device_graphics_back(connection); !done) return done;
        if (auto done = put_device_view_back(connection, *view); !done) return done;
        return connection.execute("COMMIT");
    };
    if (auto begun = connection.execute("BEGIN"); !begun) return begun;
    auto done = in_transaction();
    if (!done && connection.in_transaction()) (void)connection.execute("ROLLBACK");
    return done;
}

struct RestoreOutcome {
    std::optional<SqlFailure> failure;
    bool detach_failed = false;
};

}  // namespace

Result<void> restore_undo_snapshot(DatabasePool& pool, const UndoImage& image) {
    auto outcome = pool.run([&image](Connection& connection) -> SqlResult<RestoreOutcome> {
        if (auto attached = connection.execute(std::string("ATTACH DATABASE ':memory:' AS ") + kImageSchema); !attached)
            return Unexpected(std::move(attached).error());
        RestoreOutcome result;
        if (auto restored = restore_attached(connection, image); !restored)
            result.failure = std::move(restored).error();
        result.detach_failed = !connection.execute(std::string("DETACH DATABASE ") + kImageSchema);
        return result;
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    if (outcome->failure) return Unexpected(CoreError::database(std::move(*outcome->failure)));
    if (outcome->detach_failed) return Unexpected(CoreError(ErrorKind::UndoRestoreFailed));
    return {};
}

}  // namespace vantarel::storage
