/*
 * Prepares and runs the SQL that adds, copies, deletes and looks up rows of `rooms`, on a
 * connection the caller holds. None of the functions opens a transaction, so a caller that picks a
 * sort order and then inserts with it must hold both steps together itself. Values are bound as
 * parameters, while schema names, which SQL cannot bind, are joined into the statement text. A
 * failing prepare, bind or step ends the function early and its error goes to the caller.
 */
#include "storage/world_rows/world_rows.hpp"

#include <string>

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// Every column of a world's row, as a copy carries them.
constexpr std::string_view kWorldRowColumns =
    "id, name, sort_order, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, floor_material, "
    "boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, entry_x, entry_z, "
    "entry_yaw, player_x, player_z, player_yaw, password_salt, password_hash, revision, created_at, updated_at";

}  // namespace

// MAX over an empty table is NULL, which COALESCE turns into -1, so the first world gets 0. Orders
// 0, 1 and 5 give 6: gaps are not filled, but deleting the last world frees its number.
Result<std::int64_t> next_world_sort_order(Connection& c, std::string_view schema) {
    const auto next = VANTAREL_TRY(
        sql(c.query_int64("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM " + std::string(schema) + ".rooms")));
    return next.value_or(0);
}

// The password columns are left out of the list, so they take the table's defaults. The revision
// is the literal 1 between ?19 and ?20, so parameter numbers match column positions only up to 19.
Result<void> insert_world_row(Connection& c, const NewWorldRow& world) {
    auto insert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, ceiling_color, ceiling_style, "
        "floor_color, floor_material, boundary_north_color, boundary_south_color, boundary_west_color, "
        "boundary_east_color, entry_x, entry_z, entry_yaw, player_x, player_z, player_yaw, revision, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
        "1, ?20, ?20)"));
    insert.bind(1, world.id).bind(2, world.name).bind(3, world.sort_order);
    insert.bind(4, world.grid_width).bind(5, world.grid_depth);
    insert.bind(6, world.ceiling_color).bind(7, world.ceiling_style);
    insert.bind(8, world.floor_color).bind(9, world.floor_material);
    insert.bind(10, world.boundary_north_color).bind(11, world.boundary_south_color);
    insert.bind(12, world.boundary_west_color).bind(13, world.boundary_east_color);
    insert.bind(14, world.entry_x).bind(15, world.entry_z).bind(16, world.entry_yaw);
    insert.bind(17, world.player_x).bind(18, world.player_z).bind(19, world.player_yaw);
    // ?20 stands twice in the statement, so this one bind gives both time stamps the same value.
    insert.bind(20, world.now);
    return run(insert);
}

// The SELECT list must match kWorldRowColumns position by position. The entry pose therefore
// appears twice, the second time filling the three player columns.
Result<bool> copy_world_row(Connection& c, const WorldRowsCopy& copy, std::string_view name, std::int64_t sort_order) {
    // Either text fills exactly two columns, so the columns after it keep their places whichever
    // is chosen.
    const std::string_view password = copy.keep_password ? "password_salt, password_hash" : "NULL, NULL";
    auto row = VANTAREL_TRY(prepare(
        c, world_copy_text("INSERT INTO {T}.rooms (" + std::string(kWorldRowColumns) +
                               ") SELECT ?1, ?4, ?5, grid_width, grid_depth, ceiling_color, ceiling_style, "
                               "floor_color, floor_material, boundary_north_color, boundary_south_color, "
                               "boundary_west_color, boundary_east_color, entry_x, entry_z, entry_yaw, entry_x, "
                               "entry_z, entry_yaw, " +
                               std::string(password) + ", 1, ?3, ?3 FROM {S}.rooms WHERE id = ?2",
                           copy)));
    row.bind(1, std::string_view(copy.to_world))
        .bind(2, std::string_view(copy.from_world))
        .bind(3, copy.now)
        .bind(4, name)
        .bind(5, sort_order);
    VANTAREL_TRY(run(row));
    // A SELECT that finds no source row inserts nothing and still succeeds, so only the change
    // count shows a missing world. Read it before another statement writes on this connection.
    return c.changes() == 1;
}

// OR IGNORE skips a row whose id is already taken instead of failing the whole statement. Several
// portals to the same world still select its row once.
Result<void> copy_portal_target_world_rows(Connection& c, std::string_view world_id, std::string_view from,
                                           std::string_view to) {
    // One text serves both the INSERT and the SELECT list, so the row's password, revision and
    // time stamps land in their own columns unchanged.
    const std::string columns(kWorldRowColumns);
    auto rows = VANTAREL_TRY(
        prepare(c, "INSERT OR IGNORE INTO " + std::string(to) + ".rooms (" + columns + ") SELECT " + columns +
                       " FROM " + std::string(from) + ".rooms WHERE id IN (SELECT portal_target_room_id FROM " +
                       std::string(from) + ".plan_segments WHERE room_id = ?1 AND portal_target_room_id IS NOT NULL)"));
    rows.bind(1, world_id);
    return run(rows);
}

Result<void> remove_world_row(Connection& c, std::string_view world_id, std::optional<std::int64_t> revision,
                              const WorldRowsIn& in) {
    const std::string rooms = std::string(in.schema) + ".rooms";
    // A world that is already gone matches no row either, so here it also ends as
    // RevisionConflict.
    if (revision) {
        auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM " + rooms + " WHERE id = ? AND revision = ?"));
        remove.bind(1, world_id).bind(2, *revision);
        return run_at_revision(c, remove);
    }
    // Without a revision, deleting a world that is not there succeeds.
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM " + rooms + " WHERE id = ?"));
    remove.bind(1, world_id);
    return run(remove);
}

Result<std::int64_t> count_worlds(Connection& c) {
    return VANTAREL_TRY(sql(c.query_int64("SELECT COUNT(*) FROM rooms"))).value_or(0);
}

Result<std::int64_t> count_worlds_named(Connection& c, std::string_view name) {
    auto count = VANTAREL_TRY(prepare(c, "SELECT COUNT(*) FROM rooms WHERE name = ?"));
    count.bind(1, name);
    // COUNT without GROUP BY yields a row even for zero matches, so a missing row is a failure and
    // not a count of 0.
    if (!VANTAREL_TRY(step(count))) return fail(ErrorKind::Database);
    return count.column_int64(0);
}

Result<std::optional<std::string>> first_world_id(Connection& c) {
    auto first = VANTAREL_TRY(prepare(c, "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1"));
    // An empty table is a success holding an empty optional, not an error.
    if (!VANTAREL_TRY(step(first))) return std::optional<std::string>();
    return std::optional<std::string>(first.column_text(0));
}

Result<std::optional<std::string>> read_world_name(Connection& c, std::string_view world_id) {
    auto name = VANTAREL_TRY(prepare(c, "SELECT name FROM rooms WHERE id = ?"));
    name.bind(1, world_id);
    if (!VANTAREL_TRY(step(name))) return std::optional<std::string>();
    // An unreadable name fails here, which keeps it apart from the empty result for a missing
    // world.
    return std::optional<std::string>(VANTAREL_TRY(RowColumns(name).text("name")));
}

}  // namespace vantarel::storage
