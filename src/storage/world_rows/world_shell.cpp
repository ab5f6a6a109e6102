/*
 * Reads and changes the size, shell surfaces and password of single `rooms` rows. Both writers
 * name the expected revision in their WHERE clause and raise it in the same UPDATE, so a stale
 * caller changes nothing. A shell change is first turned into a list of column and text pairs,
 * from which the statement is built and bound, and the stored row is then read back. The password
 * checks all end in verify_world_password, which finds its columns by name in whatever row the
 * caller has stepped to.
 */
#include "storage/world_rows/world_rows.hpp"

#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// Keeps NULL apart from an empty blob, so the password check can tell a column without a value
// from one with zero bytes.
std::optional<std::vector<std::uint8_t>> optional_blob(const Statement& row, int index) {
    if (row.column_is_null(index)) return std::nullopt;
    return row.column_blob(index);
}

// Lets callers pass rows from different selects: password_salt is column 0 in the password checks
// here but column 12 in kRoomRowSelect. The result is -1 when no column has the name.
int column_index(const Statement& row, std::string_view name) {
    for (int i = 0; i < row.column_count(); ++i)
        if (row.column_name(i) == name) return i;
    return -1;
}

// The error a shell update that matched no row stands for.
CoreError diagnose_room_update(Connection& c, std::string_view room_id, std::int64_t revision) {
    // Runs on the same connection, after the update has already failed to match, and only chooses
    // the error to report.
    auto statement = c.prepare("SELECT revision FROM rooms WHERE id = ?");
    if (!statement) return CoreError::database(std::move(statement).error());
    statement->bind(1, room_id);
    auto stepped = statement->step();
    if (!stepped) return CoreError::database(std::move(stepped).error());
    if (!*stepped) return CoreError(ErrorKind::NotFound);
    // SQLite would convert a stored text or real to a number on reading, so the type is checked
    // before the comparison. An update at revision 4 that finds 5 stored is then a conflict.
    if (!statement->column_is_integer(0))
        return CoreError::database(SqlFailure::layer("the world revision is not an integer"));
    if (statement->column_int64(0) != revision) return CoreError(ErrorKind::RevisionConflict);
    // The world is there at the named revision, yet nothing changed.
    return CoreError(ErrorKind::CorruptData);
}

// Looks the columns up by name, so a select may put them anywhere but must include both. The row
// must already be stepped to.
Result<rules::RoomSize> decode_room_size(const Statement& row) {
    const RowColumns columns(row);
    return rules::RoomSize{VANTAREL_TRY(columns.int32("grid_width")), VANTAREL_TRY(columns.int32("grid_depth"))};
}

// Holds views only: colour texts point into the WorldShellChange, which must outlive the list.
struct ShellValue {
    std::string_view column;
    std::string_view text;
};

// The order here decides both the SET clause and the bind numbers. Column names are literals
// because write_world_shell joins them into the SQL text.
std::vector<ShellValue> shell_values(const WorldShellChange& change) {
    std::vector<ShellValue> values;
    // Only an absent value is skipped; an empty string counts as a value and is written.
    const auto add = [&values](std::string_view column, const std::optional<std::string>& text) {
        if (text) values.push_back({column, *text});
    };
    add("ceiling_color", change.ceiling_color);
    if (change.ceiling_style) values.push_back({"ceiling_style", json::wire_name(*change.ceiling_style)});
    add("floor_color", change.floor_color);
    if (change.floor_material) values.push_back({"floor_material", json::wire_name(*change.floor_material)});
    add("boundary_north_color", change.boundary_north_color);
    add("boundary_south_color", change.boundary_south_color);
    add("boundary_west_color", change.boundary_west_color);
    add("boundary_east_color", change.boundary_east_color);
    return values;
}

}  // namespace

Result<void> verify_world_password(const Statement& room_row, const std::optional<std::string_view>& password) {
    const int salt_index = column_index(room_row, "password_salt");
    const int hash_index = column_index(room_row, "password_hash");
    // A select without these columns is an error in its own right. It must not pass for a world
    // whose password columns are NULL.
    if (salt_index < 0 || hash_index < 0)
        return Unexpected(CoreError::database(SqlFailure::layer("the row has no password columns")));
    return crypto::verify_world_password(optional_blob(room_row, salt_index), optional_blob(room_row, hash_index),
                                         password);
}

Result<void> check_world_password(Connection& c, std::string_view world_id,
                                  const std::optional<std::string>& password) {
    auto room = VANTAREL_TRY(prepare(c, "SELECT password_salt, password_hash FROM rooms WHERE id = ?"));
    room.bind(1, world_id);
    if (!VANTAREL_TRY(step(room))) return fail(ErrorKind::NotFound);
    // Stays empty when no password was given, so that case is not confused with an empty password.
    std::optional<std::string_view> offered;
    if (password) offered = *password;
    return verify_world_password(room, offered);
}

Result<void> check_world_password(DatabasePool& pool, std::string_view world_id,
                                  const std::optional<std::string>& password) {
    // The lambda's Connection argument selects the overload above, so both forms follow the same
    // rules.
    return run_on_pool(pool, [&](Connection& c) { return check_world_password(c, world_id, password); });
}

// A missing world is a success with an empty optional, while a size that cannot be decoded is a
// failure.
Result<std::optional<rules::RoomSize>> read_room_size(Connection& c, std::string_view room_id) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT grid_width, grid_depth FROM rooms WHERE id = ?"));
    statement.bind(1, room_id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<rules::RoomSize>();
    return std::optional<rules::RoomSize>(VANTAREL_TRY(decode_room_size(statement)));
}

// One undecodable id or size fails the whole list; no partial list is returned. An id that matches
// no world excludes nothing.
Result<std::vector<WorldGridSize>> list_other_room_sizes(Connection& c, std::string_view except_room_id) {
    auto rows = VANTAREL_TRY(
        prepare(c, "SELECT id, grid_width, grid_depth FROM rooms WHERE id <> ? ORDER BY sort_order, created_at"));
    rows.bind(1, except_room_id);
    std::vector<WorldGridSize> worlds;
    while (VANTAREL_TRY(step(rows))) {
        // The id is copied into a string before the next step moves the statement to another row.
        std::string id = VANTAREL_TRY(RowColumns(rows).text("id"));
        worlds.push_back({std::move(id), VANTAREL_TRY(decode_room_size(rows))});
    }
    return worlds;
}

// The id as last sort key settles the choice between worlds with equal sort order and creation
// time.
Result<std::optional<WorldGridSize>> read_first_room_size(Connection& c) {
    auto rows = VANTAREL_TRY(
        prepare(c, "SELECT id, grid_width, grid_depth FROM rooms ORDER BY sort_order, created_at, id LIMIT 1"));
    if (!VANTAREL_TRY(step(rows))) return std::optional<WorldGridSize>();
    std::string id = VANTAREL_TRY(RowColumns(rows).text("id"));
    return std::optional<WorldGridSize>(WorldGridSize{std::move(id), VANTAREL_TRY(decode_room_size(rows))});
}

Result<bool> room_exists(Connection& c, std::string_view room_id) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT EXISTS(SELECT 1 FROM rooms WHERE id = ?)"));
    statement.bind(1, room_id);
    // SELECT EXISTS yields exactly one row, holding 0 or 1, so only a failure of the step matters
    // here.
    VANTAREL_TRY(step(statement));
    // The column has no alias, so its name is asked of the statement itself.
    return RowColumns(statement).boolean(statement.column_name(0));
}

// With only ceiling_color and floor_material set, the text has SET ceiling_color = ?,
// floor_material = ?, followed by the fixed part. The two values bind as 1 and 2, the time as 3,
// the id as 4 and the revision as 5.
Result<records::WorldDto> write_world_shell(Connection& c, std::string_view room_id, std::int64_t revision,
                                            const WorldShellChange& change) {
    const std::vector<ShellValue> values = shell_values(change);
    std::string update = "UPDATE rooms SET ";
    // Each pair ends in a comma because the revision always follows. A change without values is
    // therefore still valid SQL and raises the revision.
    for (const ShellValue& value : values) update.append(value.column).append(" = ?, ");
    update.append("revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?");
    auto statement = VANTAREL_TRY(prepare(c, update));
    int index = 0;
    for (const ShellValue& value : values) statement.bind(++index, value.text);
    statement.bind(index + 1, now_unix_millis());
    statement.bind(index + 2, room_id);
    statement.bind(index + 3, revision);
    // A missing world and a stale revision both match no row and arrive as RevisionConflict, so
    // that error is looked into further. Other errors pass through as they are.
    if (auto written = run_at_revision(c, statement); !written) {
        if (written.error().kind() != ErrorKind::RevisionConflict) return Unexpected(std::move(written).error());
        return Unexpected(diagnose_room_update(c, room_id, revision));
    }
    // Reading on the same connection sees the update just made, including the raised revision.
    return read_room_row(c, room_id);
}

Result<bool> check_world_password(Connection& c, std::string_view room_id, std::int64_t revision,
                                  const std::optional<std::string_view>& offered) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT password_salt, password_hash, revision FROM rooms WHERE id = ?"));
    statement.bind(1, room_id);
    if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::NotFound);
    // Tested before the password, so a caller with a stale revision gets the conflict whatever
    // password it offers.
    if (statement.column_int64(2) != revision) return fail(ErrorKind::RevisionConflict);
    VANTAREL_TRY(verify_world_password(statement, offered));
    // Reached only once the password check has passed. A stored salt is what marks the world as
    // protected.
    return !statement.column_is_null(0);
}

Result<void> write_world_password(Connection& c, std::string_view room_id,
                                  const std::optional<crypto::PasswordVerifier>& verifier, std::int64_t revision) {
    auto update =
        VANTAREL_TRY(prepare(c,
                             "UPDATE rooms SET password_salt = ?, password_hash = ?, revision = revision + 1, "
                             "updated_at = ? WHERE id = ? AND revision = ?"));
    // Salt and digest are set or cleared together in one statement, so no reader finds a new salt
    // beside an old digest.
    if (verifier)
        update.bind_blob(1, verifier->salt).bind_blob(2, verifier->digest);
    else
        update.bind_null(1).bind_null(2);
    update.bind(3, now_unix_millis()).bind(4, room_id).bind(5, revision);
    // Unlike write_world_shell, this does not look further into a conflict, so a missing world is
    // reported as RevisionConflict too.
    return run_at_revision(c, update);
}

}  // namespace vantarel::storage
