// Taking a recorded change back. The record is read inverted (what the change inserted becomes a
// delete, and so on) and replayed here rather than by SQLite's own changeset application, so that the
// order is the world tables' (deletes child-first, the rest parent-first: a delete trigger or cascade of
// the undo never meets a row it still has to delete, and a link stands before its poster) and so that a
// row this device alone changed since (its pose, a source's availability, the graphics) does not count
// as changed.
//
// Before anything is written, every recorded row is compared with the row as it stands; one that was
// changed since (a synchronisation, a scan) refuses the whole undo. While the undo writes, a second
// session records what it touches: a cascade reaching a row the change never wrote refuses it too, unless
// only this device has written since, in which case rows made beneath a deleted one (the boxes a scan gave
// a new world) go with it, as they would have had the change never been made.

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/undo_record.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/undo/undo_restore.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

// Columns this device changes on its own (where it stands, what it last saw of a source and its scans
// observed of it, its graphics, the world it shows) with the time stamps and revisions those writes
// raise. A difference there is no
// change of the world; the undo puts them back as they are now.
bool changed_by_this_device(std::string_view table, std::string_view column) {
    if (table == "rooms")
        return column == "player_x" || column == "player_z" || column == "player_yaw" || column == "updated_at";
    if (table == "folder_sources")
        return column == "status" || column == "last_seen_at" || column == "revision" || column == "updated_at" ||
               column == "identity_kind" || column == "identity_value" || column == "sync_owned" ||
               column == "sync_new_count";
    if (table == "app_preferences") {
        if (column == "active_room_id" || column == "revision" || column == "updated_at") return true;
        for (const std::string_view graphics : kDeviceGraphicsColumns)
            if (column == graphics) return true;
    }
    return false;
}

// Tables this device's scans of the managed root keep (which worlds show its items, the local-content
// mirror): a scan rewrites their rows as it goes, so a difference there is no change of the world either.
bool kept_by_scans(std::string_view table) {
    return table == "local_world_sync_state" || table == "local_world_sync_entries" ||
           table == "managed_global_references";
}

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;

struct Shape {
    std::string name;
    std::vector<std::string> columns;
    // The declared default of each NOT NULL column that has one. SQLite 3.40 records a column that a row
    // predates (added to the table after the row was last written) as NULL; such a row reads the default.
    std::vector<Value> defaults;
    std::vector<bool> primary;
    std::vector<bool> device_owned;
    bool scanned = false;                         // kept by scans: compared with nothing, written over
    int order = -1;                               // index in kUndoWorldTables; -1 for a cleared reference
    const ClearedReference* reference = nullptr;  // set for the tables outside the world
    int reference_column = -1;
};

// One recorded row, inverted: what the undo does to it.
struct RowChange {
    const Shape* shape = nullptr;
    int op = 0;                     // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
    std::vector<Value> old_values;  // the row as it must stand now (UPDATE, DELETE); null where not recorded
    std::vector<Value> new_values;  // the row the undo writes (INSERT, UPDATE); null where not recorded
};

SqlFailure damaged() { return SqlFailure::layer("the undo record is damaged"); }

// The row's primary key as one comparable text.
std::string row_key(const Shape& shape, const std::vector<Value>& values) {
    std::string key = shape.name;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        if (!shape.primary[i]) continue;
        sqlite3_value* value = values[i].get();
        key += '\x1f';
        if (!value) continue;
        const int type = sqlite3_value_type(value);
        key += static_cast<char>('0' + type);
        if (type == SQLITE_INTEGER) {
            key += std::to_string(sqlite3_value_int64(value));
        } else if (type == SQLITE_FLOAT) {
            const double real = sqlite3_value_double(value);
            key.append(reinterpret_cast<const char*>(&real), sizeof real);
        } else if (type != SQLITE_NULL) {
            const void* bytes =
                type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
            key.append(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_value_bytes(value)));
        }
    }
    return key;
}

const std::vector<Value>& key_values(const RowChange& change) {
    return change.op == SQLITE_INSERT ? change.new_values : change.old_values;
}

std::string sql_name(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The statements of one undo, compiled once per text.
class Statements {
public:
    explicit Statements(sqlite3* db) : db_(db) {}
    ~Statements() {
        for (auto& [text, statement] : kept_) sqlite3_finalize(statement);
    }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    SqlResult<sqlite3_stmt*> get(const std::string& text) {
        auto found = kept_.find(text);
        if (found != kept_.end()) {
            sqlite3_reset(found->second);
            sqlite3_clear_bindings(found->second);
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &statement, nullptr) != SQLITE_OK)
            return Unexpected(Connection(db_).last_failure());
        kept_.emplace(text, statement);
        return statement;
    }

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

// A foreign key of a world table: `child`.`column` names `parent`.`target`.
struct ForeignKey {
    std::string child;
    std::string column;
    std::string parent;
    std::string target;
    bool cascades = false;  // ON DELETE CASCADE; SET NULL keys are left to the engine
    bool restricts = false;
};

class Undoing {
public:
    explicit Undoing(Connection& connection, UndoReach reach = UndoReach::RecordedRowsOnly)
        : connection_(connection), db_(connection.handle()), statements_(db_), reach_(reach) {}
    bool reaches_beneath() const { return reach_ == UndoReach::AlsoRowsBeneath; }

    SqlResult<void> read(const UndoChangeset& changes);
    // True when every recorded row stands as the change left it.
    SqlResult<bool> rows_unchanged_since();
    // False when a row refused to take its earlier state (a constraint the world now breaks).
    SqlResult<bool> write_world_rows();
    // False when the undo wrote a row outside the record (a cascade into rows written since).
    SqlResult<bool> touched_only_recorded_rows(const RowRecorder& undo_recording);
    SqlResult<void> name_cleared_references_again();

private:
    SqlResult<const Shape*> shape_of(const char* table, int column_count, const unsigned char* primary);
    // The WHERE clause naming the change's row; with `recorded_values`, also every recorded column that
    // this device did not change on its own. Binds from parameter 1 on; gives the next free one.
    std::string row_condition(const RowChange& change, bool recorded_values) const;
    int bind_row_condition(sqlite3_stmt* statement, const RowChange& change, bool recorded_values, int next) const;
    // SQLITE_DONE, SQLITE_ROW, or the failing code.
    int run(sqlite3_stmt* statement) { return sqlite3_step(statement); }
    SqlResult<int> write(const RowChange& change);
    SqlResult<void> read_foreign_keys();
    // Deletes what stands beneath the rows of `table` that `condition` selects (its parameters are the
    // change's key), so that their delete is not restricted; cascades below are followed.
    SqlResult<void> clear_beneath(const RowChange& change, const std::string& table, const std::string& condition,
                                  int depth);

    Connection& connection_;
    sqlite3* db_;
    Statements statements_;
    UndoReach reach_;
    std::optional<std::vector<ForeignKey>> foreign_keys_;
    std::map<std::string, Shape> shapes_;
    std::vector<RowChange> changes_;
};

SqlResult<const Shape*> Undoing::shape_of(const char* table, int column_count, const unsigned char* primary) {
    auto found = shapes_.find(table);
    if (found != shapes_.end()) {
        if (static_cast<int>(found->second.columns.size()) != column_count) return Unexpected(damaged());
        return &found->second;
    }
    Shape shape;
    shape.name = table;
    for (std::size_t i = 0; i < kUndoWorldTables.size(); ++i)
        if (kUndoWorldTables[i] == shape.name) shape.order = static_cast<int>(i);
    for (const ClearedReference& reference : kClearedReferences)
        if (reference.table == shape.name) shape.reference = &reference;
    if (shape.order < 0 && !shape.reference) return Unexpected(damaged());
    shape.scanned = kept_by_scans(shape.name);
    auto columns = statements_.get("SELECT name, \"notnull\", dflt_value FROM pragma_table_info(?1) ORDER BY cid");
    if (!columns) return Unexpected(std::move(columns).error());
    sqlite3_bind_text(*columns, 1, table, -1, SQLITE_TRANSIENT);
    std::vector<std::string> default_texts;
    int stepped = SQLITE_ROW;
    while ((stepped = run(*columns)) == SQLITE_ROW) {
        shape.columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(*columns, 0)));
        const bool not_null = sqlite3_column_int(*columns, 1) != 0;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*columns, 2));
        default_texts.emplace_back(not_null && text ? text : "");
    }
    sqlite3_reset(*columns);
    if (stepped != SQLITE_DONE) return Unexpected(connection_.last_failure());
    for (const std::string& text : default_texts) {
        shape.defaults.emplace_back();
        if (text.empty()) continue;
        auto value = statements_.get("SELECT " + text);
        if (!value) return Unexpected(std::move(value).error());
        if (run(*value) == SQLITE_ROW) shape.defaults.back().reset(sqlite3_value_dup(sqlite3_column_value(*value, 0)));
        sqlite3_reset(*value);
    }
    if (static_cast<int>(shape.columns.size()) != column_count) return Unexpected(damaged());
    for (int i = 0; i < column_count; ++i) {
        shape.primary.push_back(primary[i] != 0);
        shape.device_owned.push_back(changed_by_this_device(shape.name, shape.columns[i]));
        if (shape.reference && shape.columns[i] == shape.reference->column) shape.reference_column = i;
    }
    return &shapes_.emplace(shape.name, std::move(shape)).first->second;
}

SqlResult<void> Undoing::read(const UndoChangeset& changes) {
    if (changes.empty()) return {};  // a change that wrote no world row
    sqlite3_changeset_iter* iterator = nullptr;
    if (sqlite3changeset_start_v2(&iterator, static_cast<int>(changes.size()),
                                  const_cast<std::uint8_t*>(changes.data()), SQLITE_CHANGESETSTART_INVERT) != SQLITE_OK)
        return Unexpected(damaged());
    std::optional<SqlFailure> failure;
    while (!failure && sqlite3changeset_next(iterator) == SQLITE_ROW) {
        const char* table = nullptr;
        int column_count = 0;
        int op = 0;
        int indirect = 0;
        unsigned char* primary = nullptr;
        int primary_count = 0;
        if (sqlite3changeset_op(iterator, &table, &column_count, &op, &indirect) != SQLITE_OK ||
            sqlite3changeset_pk(iterator, &primary, &primary_count) != SQLITE_OK) {
            failure = damaged();
            break;
        }
        auto shape = shape_of(table, column_count, primary);
        if (!shape) {
            failure = std::move(shape).error();
            break;
        }
        RowChange change;
        change.shape = *shape;
        change.op = op;
        change.old_values.resize(static_cast<std::size_t>(column_count));
        change.new_values.resize(static_cast<std::size_t>(column_count));
        for (int i = 0; i < column_count; ++i) {
            sqlite3_value* value = nullptr;
            if (op != SQLITE_INSERT && sqlite3changeset_old(iterator, i, &value) == SQLITE_OK && value)
                change.old_values[static_cast<std::size_t>(i)].reset(sqlite3_value_dup(value));
            value = nullptr;
            if (op != SQLITE_DELETE && sqlite3changeset_new(iterator, i, &value) == SQLITE_OK && value) {
                const Value& fallback = change.shape->defaults[static_cast<std::size_t>(i)];
                if (sqlite3_value_type(value) == SQLITE_NULL && fallback) value = fallback.get();
                change.new_values[static_cast<std::size_t>(i)].reset(sqlite3_value_dup(value));
            }
        }
        changes_.push_back(std::move(change));
    }
    if (sqlite3changeset_finalize(iterator) != SQLITE_OK && !failure) failure = damaged();
    if (failure) return Unexpected(std::move(*failure));
    return {};
}

std::string Undoing::row_condition(const RowChange& change, bool recorded_values) const {
    const Shape& shape = *change.shape;
    std::string text;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        const bool compared = shape.primary[i] || (recorded_values && change.old_values[i] && !shape.device_owned[i]);
        if (!compared) continue;
        text += (text.empty() ? " WHERE " : " AND ") + sql_name(shape.columns[i]) + " IS ?";
    }
    return text;
}

int Undoing::bind_row_condition(sqlite3_stmt* statement, const RowChange& change, bool recorded_values,
                                int next) const {
    const Shape& shape = *change.shape;
    const std::vector<Value>& key = key_values(change);
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        if (shape.primary[i]) {
            sqlite3_bind_value(statement, next++, key[i].get());
        } else if (recorded_values && change.old_values[i] && !shape.device_owned[i]) {
            sqlite3_bind_value(statement, next++, change.old_values[i].get());
        }
    }
    return next;
}

SqlResult<bool> Undoing::rows_unchanged_since() {
    for (const RowChange& change : changes_) {
        if (change.shape->reference || change.shape->scanned) continue;
        // A row to insert again must be absent; one to update or delete must stand as the change left it.
        const bool to_insert = change.op == SQLITE_INSERT;
        auto select =
            statements_.get("SELECT 1 FROM " + sql_name(change.shape->name) + row_condition(change, !to_insert));
        if (!select) return Unexpected(std::move(select).error());
        bind_row_condition(*select, change, !to_insert, 1);
        const int stepped = run(*select);
        sqlite3_reset(*select);
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) return Unexpected(connection_.last_failure());
        if ((stepped == SQLITE_ROW) == to_insert) return false;
    }
    return true;
}

SqlResult<int> Undoing::write(const RowChange& change) {
    const Shape& shape = *change.shape;
    std::string text;
    if (change.op == SQLITE_DELETE) {
        text = "DELETE FROM " + sql_name(shape.name) + row_condition(change, false);
    } else if (change.op == SQLITE_INSERT) {
        std::string names;
        std::string places;
        for (const std::string& column : shape.columns) {
            names += (names.empty() ? "" : ", ") + sql_name(column);
            places += places.empty() ? "?" : ", ?";
        }
        text = std::string(shape.scanned ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + sql_name(shape.name) + " (" +
               names + ") VALUES (" + places + ")";
    } else {
        std::string assignments;
        for (std::size_t i = 0; i < shape.columns.size(); ++i)
            if (!shape.primary[i] && change.new_values[i])
                assignments += (assignments.empty() ? "" : ", ") + sql_name(shape.columns[i]) + " = ?";
        if (assignments.empty()) return SQLITE_DONE;
        text = "UPDATE " + sql_name(shape.name) + " SET " + assignments + row_condition(change, false);
    }
    auto statement = statements_.get(text);
    if (!statement) return Unexpected(std::move(statement).error());
    int next = 1;
    if (change.op == SQLITE_INSERT) {
        for (const Value& value : change.new_values) sqlite3_bind_value(*statement, next++, value.get());
    } else {
        if (change.op == SQLITE_UPDATE)
            for (std::size_t i = 0; i < shape.columns.size(); ++i)
                if (!shape.primary[i] && change.new_values[i])
                    sqlite3_bind_value(*statement, next++, change.new_values[i].get());
        bind_row_condition(*statement, change, false, next);
    }
    const int stepped = run(*statement);
    sqlite3_reset(*statement);
    return stepped;
}

SqlResult<void> Undoing::read_foreign_keys() {
    foreign_keys_.emplace();
    for (const std::string_view child : kUndoWorldTables) {
        auto keys = statements_.get("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list(?1)");
        if (!keys) return Unexpected(std::move(keys).error());
        sqlite3_bind_text(*keys, 1, child.data(), static_cast<int>(child.size()), SQLITE_TRANSIENT);
        int stepped = SQLITE_ROW;
        while ((stepped = run(*keys)) == SQLITE_ROW) {
            const auto text = [&](int column) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(*keys, column));
                return std::string(value ? value : "");
            };
            ForeignKey key{std::string(child), text(1), text(0), text(2)};
            const std::string action = text(3);
            key.cascades = action == "CASCADE";
            key.restricts = action == "RESTRICT" || action == "NO ACTION";
            foreign_keys_->push_back(std::move(key));
        }
        sqlite3_reset(*keys);
        if (stepped != SQLITE_DONE) return Unexpected(connection_.last_failure());
    }
    return {};
}

SqlResult<void> Undoing::clear_beneath(const RowChange& change, const std::string& table, const std::string& condition,
                                       int depth) {
    if (depth > 8) return {};  // the world tables nest four deep
    if (!foreign_keys_)
        if (auto read = read_foreign_keys(); !read) return read;
    for (const ForeignKey& key : *foreign_keys_) {
        if (key.parent != table || (!key.cascades && !key.restricts)) continue;
        const std::string below = sql_name(key.column) + " IN (SELECT " +
                                  sql_name(key.target.empty() ? "id" : key.target) + " FROM " + sql_name(table) +
                                  " WHERE " + condition + ")";
        if (auto done = clear_beneath(change, key.child, below, depth + 1); !done) return done;
        if (!key.restricts) continue;
        auto remove = statements_.get("DELETE FROM " + sql_name(key.child) + " WHERE " + below);
        if (!remove) return Unexpected(std::move(remove).error());
        bind_row_condition(*remove, change, false, 1);
        const int stepped = run(*remove);
        sqlite3_reset(*remove);
        if (stepped != SQLITE_DONE) return Unexpected(connection_.last_failure());
    }
    return {};
}

SqlResult<bool> Undoing::write_world_rows() {
    // Deletes child-first. A row already gone was taken by a cascade or trigger of this undo: the
    // comparison before found every recorded row in place.
    for (const std::string_view table : kUndoWorldTables)
        for (const RowChange& change : changes_)
            if (change.op == SQLITE_DELETE && change.shape->name == table) {
                if (reaches_beneath()) {
                    // The condition naming the row, without its leading " WHERE ".
                    if (auto cleared =
                            clear_beneath(change, change.shape->name, row_condition(change, false).substr(7), 0);
                        !cleared)
                        return Unexpected(std::move(cleared).error());
                }
                auto done = write(change);
                if (!done) return Unexpected(std::move(done).error());
                if (*done != SQLITE_DONE)
                    return (*done & 0xff) == SQLITE_CONSTRAINT ? SqlResult<bool>(false)
                                                               : Unexpected(connection_.last_failure());
            }
    // The rest parent-first. A row that meets a uniqueness constraint may wait for another of the same
    // undo to move out of its way; it is tried again while the others make progress.
    std::vector<const RowChange*> waiting;
    for (auto table = kUndoWorldTables.rbegin(); table != kUndoWorldTables.rend(); ++table)
        for (const RowChange& change : changes_)
            if (change.op != SQLITE_DELETE && change.shape->name == *table) waiting.push_back(&change);
    while (!waiting.empty()) {
        std::vector<const RowChange*> still;
        for (const RowChange* change : waiting) {
            auto done = write(*change);
            if (!done) return Unexpected(std::move(done).error());
            if (*done == SQLITE_DONE) continue;
            if ((*done & 0xff) != SQLITE_CONSTRAINT) return Unexpected(connection_.last_failure());
            still.push_back(change);
        }
        if (still.size() == waiting.size()) return false;
        waiting = std::move(still);
    }
    return true;
}

SqlResult<bool> Undoing::touched_only_recorded_rows(const RowRecorder& undo_recording) {
    std::set<std::string> recorded;
    for (const RowChange& change : changes_)
        if (!change.shape->reference) recorded.insert(row_key(*change.shape, key_values(change)));
    auto written = recorded_changes(undo_recording);
    if (!written) return Unexpected(std::move(written).error());
    Undoing touched(connection_);
    if (auto read = touched.read(*written); !read) return Unexpected(std::move(read).error());
    for (const RowChange& change : touched.changes_)
        if (!change.shape->reference && !change.shape->scanned &&
            !recorded.count(row_key(*change.shape, key_values(change))))
            return false;
    return true;
}

SqlResult<void> Undoing::name_cleared_references_again() {
    // Where the change's cascade cleared a reference, the undo names the row again, unless this device
    // has named another since.
    for (const RowChange& change : changes_) {
        const Shape& shape = *change.shape;
        if (!shape.reference || change.op != SQLITE_UPDATE || shape.reference_column < 0) continue;
        sqlite3_value* earlier = change.new_values[static_cast<std::size_t>(shape.reference_column)].get();
        if (!earlier || sqlite3_value_type(earlier) == SQLITE_NULL) continue;
        const std::string column = sql_name(shape.reference->column);
        auto update = statements_.get(
            "UPDATE " + sql_name(shape.name) + " SET " + column + " = ?1" + row_condition(change, false) + " AND " +
            column + " IS NULL AND EXISTS (SELECT 1 FROM " + sql_name(shape.reference->parent) + " WHERE id = ?1)");
        if (!update) return Unexpected(std::move(update).error());
        sqlite3_bind_value(*update, 1, earlier);
        bind_row_condition(*update, change, false, 2);
        const int stepped = run(*update);
        sqlite3_reset(*update);
        if (stepped != SQLITE_DONE) return Unexpected(connection_.last_failure());
    }
    return {};
}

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

// What an undo came to: the rows it wrote, or a refusal because the world moved on.
struct Undone {
    bool refused = false;
    UndoChangeset written;
};

SqlResult<Undone> undo_in_transaction(Connection& connection, Undoing& undoing, const DeviceView& view) {
    if (auto done = defer_foreign_keys_in_sql(connection); !done) return Unexpected(std::move(done).error());
    auto unchanged = undoing.rows_unchanged_since();
    if (!unchanged) return Unexpected(std::move(unchanged).error());
    if (!*unchanged) return Undone{true, {}};
    if (auto done = keep_device_graphics_aside(connection); !done) return Unexpected(std::move(done).error());

    auto started = start_undo_session(connection);
    if (!started) return Unexpected(std::move(started).error());
    const std::unique_ptr<RowRecorder> recording = std::move(*started);
    auto written = undoing.write_world_rows();
    if (!written) return Unexpected(std::move(written).error());
    if (!*written) return Undone{true, {}};
    if (!undoing.reaches_beneath()) {
        auto only_recorded = undoing.touched_only_recorded_rows(*recording);
        if (!only_recorded) return Unexpected(std::move(only_recorded).error());
        if (!*only_recorded) return Undone{true, {}};
    }

    if (auto done = undoing.name_cleared_references_again(); !done) return Unexpected(std::move(done).error());
    if (auto done = put_device_graphics_back(connection); !done) return Unexpected(std::move(done).error());
    if (auto done = put_device_view_back(connection, view); !done) return Unexpected(std::move(done).error());
    // A row the earlier state names that no longer exists (a world deleted elsewhere since).
    int violations = 0;
    int highest = 0;
    sqlite3_db_status(connection.handle(), SQLITE_DBSTATUS_DEFERRED_FKS, &violations, &highest, 0);
    if (violations > 0) return Undone{true, {}};
    auto undone = recorded_changes(*recording);
    if (!undone) return Unexpected(std::move(undone).error());
    if (auto done = connection.execute("COMMIT"); !done) return Unexpected(std::move(done).error());
    return Undone{false, std::move(*undone)};
}

}  // namespace

Result<UndoChangeset> undo_recorded_change(DatabasePool& pool, const UndoChangeset& changes, UndoReach reach) {
    auto outcome = pool.run([&changes, reach](Connection& connection) -> SqlResult<Undone> {
        Undoing undoing(connection, reach);
        if (auto read = undoing.read(changes); !read) return Unexpected(std::move(read).error());
        auto view = read_device_view(connection);
        if (!view) return Unexpected(std::move(view).error());
        if (auto begun = connection.execute("BEGIN"); !begun) return Unexpected(std::move(begun).error());
        auto done = undo_in_transaction(connection, undoing, *view);
        if ((!done || done->refused) && connection.in_transaction()) (void)connection.execute("ROLLBACK");
        return done;
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    if (outcome->refused) return fail(ErrorKind::UndoUnavailable);
    return std::move(outcome->written);
}

Result<bool> recorded_rows_unchanged(DatabasePool& pool, const UndoChangeset& changes) {
    auto unchanged = pool.run([&changes](Connection& connection) -> SqlResult<bool> {
        Undoing undoing(connection);
        if (auto read = undoing.read(changes); !read) return Unexpected(std::move(read).error());
        return undoing.rows_unchanged_since();
    });
    if (!unchanged) return Unexpected(CoreError::database(std::move(unchanged).error()));
    return *unchanged;
}

}  // namespace vantarel::storage
