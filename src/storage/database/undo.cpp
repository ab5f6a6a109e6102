#include "storage/database/database.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "storage/database/undo_record.hpp"

namespace vantarel::storage {

// A row's net change: its values before the recording's first write to it (when it was there) and now
// (when it is); each value serialized as the changeset holds it.
struct RowRecorder::Row {
    std::string key;  // its primary key's values, serialized
    bool existed = false;
    bool exists = false;
    bool indirect = true;
    std::string before;  // the row's values one after the other
    std::string now;
};

// A watched table as the changeset describes it: its columns and, for each, its place in the primary
// key (1-based; 0 outside it). A table without a primary key is not recorded.
struct RowRecorder::Table {
    std::string_view name;
    bool read = false;
    std::vector<std::string> columns;
    std::vector<std::uint8_t> primary;
    std::deque<Row> rows;                                      // in the order first written; a row stays where it is
    std::unordered_map<std::string_view, std::size_t> by_key;  // each row's own key
};

namespace {

SqlFailure engine_failure(sqlite3* db, int code, const char* what) {
    if (sqlite3_errcode(db) != SQLITE_OK) return Connection(db).last_failure();
    return SqlFailure::engine(code, what);
}

void put_varint(std::string& out, std::uint64_t v) {
    // SQLite's own form: seven bits a byte, the highest first, the ninth byte whole.
    if (v <= 0x7f) {
        out.push_back(static_cast<char>(v));
        return;
    }
    if (v & (0xffULL << 56)) {
        char bytes[9];
        bytes[8] = static_cast<char>(v & 0xff);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            bytes[i] = static_cast<char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        out.append(bytes, 9);
        return;
    }
    char bytes[10];
    int n = 0;
    do {
        bytes[n++] = static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    } while (v != 0);
    bytes[0] = static_cast<char>(bytes[0] & 0x7f);
    for (int i = n - 1; i >= 0; --i) out.push_back(bytes[i]);
}

void put_u64(std::string& out, std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void append_serialized(std::string& out, sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    out.push_back(static_cast<char>(type));
    switch (type) {
    case SQLITE_INTEGER: put_u64(out, static_cast<std::uint64_t>(sqlite3_value_int64(value))); break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        put_u64(out, bits);
        break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* bytes =
            type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
        const int size = sqlite3_value_bytes(value);
        put_varint(out, static_cast<std::uint64_t>(size));
        if (size > 0) out.append(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
        break;
    }
    default: break;
    }
}

// Values the extension counts as unchanged: the same type and bytes (a real compared as a number).
bool same_value(std::string_view a, std::string_view b) {
    if (a.size() == 9 && b.size() == 9 && a[0] == SQLITE_FLOAT && b[0] == SQLITE_FLOAT) {
        std::uint64_t x = 0, y = 0;
        for (int i = 1; i < 9; ++i) {
            x = (x << 8) | static_cast<std::uint8_t>(a[static_cast<std::size_t>(i)]);
            y = (y << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
        }
        double dx = 0, dy = 0;
        std::memcpy(&dx, &x, sizeof dx);
        std::memcpy(&dy, &y, sizeof dy);
        return dx == dy;
    }
    return a == b;
}

// The values of a row written one after the other, split again (a damaged run ends the split early).
std::vector<std::string_view> split_values(std::string_view row) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < row.size()) {
        std::size_t size = 1;
        const auto type = static_cast<unsigned char>(row[at]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            size = 9;
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            std::uint64_t length = 0;
            std::size_t i = at + 1;
            for (int n = 0; i < row.size() && n < 9; ++n, ++i) {
                const auto byte = static_cast<unsigned char>(row[i]);
                if (n == 8) {
                    length = (length << 8) | byte;
                    ++i;
                    break;
                }
                length = (length << 7) | (byte & 0x7f);
                if ((byte & 0x80) == 0) {
                    ++i;
                    break;
                }
            }
            size = (i - at) + static_cast<std::size_t>(length);
        }
        if (at + size > row.size()) break;
        out.push_back(row.substr(at, size));
        at += size;
    }
    return out;
}

// Each watched table's columns, read once per process: every database the program records on is at the
// current schema, and a table whose column count or names differ from what was read is read again.
struct TableColumns {
    std::vector<std::string> columns;
    std::vector<std::uint8_t> primary;
};

std::mutex columns_guard;
std::unordered_map<std::string, TableColumns>& known_columns() {
    static std::unordered_map<std::string, TableColumns> known;
    return known;
}

bool still_matches(sqlite3* db, std::string_view table, const TableColumns& known) {
    const std::string name(table);
    for (std::size_t i = 0; i < known.columns.size(); ++i) {
        int in_primary = 0;
        if (sqlite3_table_column_metadata(db, "main", name.c_str(), known.columns[i].c_str(), nullptr, nullptr, nullptr,
                                          &in_primary, nullptr) != SQLITE_OK ||
            (in_primary != 0) != (known.primary[i] != 0))
            return false;
    }
    return true;
}

SqlResult<TableColumns> read_table_columns(sqlite3* db, std::string_view table, int count) {
    {
        const std::lock_guard lock(columns_guard);
        const auto at = known_columns().find(std::string(table));
        if (at != known_columns().end() && static_cast<int>(at->second.columns.size()) == count &&
            still_matches(db, table, at->second))
            return at->second;
    }
    TableColumns read;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "PRAGMA main.table_info(\"" + std::string(table) + "\")";
    int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (code == SQLITE_OK) code = SQLITE_ROW;
    while (code == SQLITE_ROW && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        read.columns.emplace_back(name ? name : "");
        read.primary.push_back(static_cast<std::uint8_t>(sqlite3_column_int(statement, 5)));
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) return Unexpected(engine_failure(db, code, "the undo record could not start"));
    const std::lock_guard lock(columns_guard);
    known_columns().insert_or_assign(std::string(table), read);
    return read;
}

}  // namespace

RowRecorder::RowRecorder(sqlite3* db) : db_(db) {
    for (const std::string_view table : kUndoWorldTables) {
        tables_.push_back(std::make_unique<Table>());
        tables_.back()->name = table;
    }
    for (const ClearedReference& reference : kClearedReferences) {
        tables_.push_back(std::make_unique<Table>());
        tables_.back()->name = reference.table;
    }
}

SqlResult<std::unique_ptr<RowRecorder>> RowRecorder::start(Connection& connection) {
    std::unique_ptr<RowRecorder> recorder(new RowRecorder(connection.handle()));
    recorder->previous_ = sqlite3_preupdate_hook(connection.handle(), &RowRecorder::on_write, recorder.get());
    return recorder;
}

RowRecorder::~RowRecorder() {
    if (previous_ != nullptr)
        sqlite3_preupdate_hook(db_, &RowRecorder::on_write, previous_);
    else
        sqlite3_preupdate_hook(db_, nullptr, nullptr);
}

void RowRecorder::on_write(void* self, sqlite3* db, int op, const char* database, const char* table, sqlite3_int64,
                           sqlite3_int64) {
    auto* recorder = static_cast<RowRecorder*>(self);
    for (; recorder != nullptr; recorder = static_cast<RowRecorder*>(recorder->previous_))
        if (std::strcmp(database, "main") == 0 && db == recorder->db_) recorder->take(op, table);
}

void RowRecorder::take(int op, const char* table_name) {
    if (failure_) return;
    Table* table = nullptr;
    for (const auto& each : tables_)
        if (sqlite3_strnicmp(each->name.data(), table_name, static_cast<int>(each->name.size())) == 0 &&
            table_name[each->name.size()] == '\0')
            table = each.get();
    if (table == nullptr) return;
    const int count = sqlite3_preupdate_count(db_);
    if (!table->read || static_cast<int>(table->columns.size()) != count) {
        auto columns = read_table_columns(db_, table->name, count);
        if (!columns) {
            failure_ = std::move(columns).error();
            return;
        }
        if (static_cast<int>(columns->columns.size()) != count) {
            failure_ = SqlFailure::engine(SQLITE_SCHEMA, "the undo record could not be read");
            return;
        }
        table->columns = std::move(columns->columns);
        table->primary = std::move(columns->primary);
        table->read = true;
    }
    if (std::all_of(table->primary.begin(), table->primary.end(), [](std::uint8_t p) { return p == 0; })) return;
    // The row's values one after the other, and its primary key's values (empty when one is NULL).
    const auto values = [&](bool after, std::string& key) {
        std::string out;
        key.clear();
        bool null_key = false;
        for (int i = 0; i < count; ++i) {
            sqlite3_value* value = nullptr;
            const std::size_t from = out.size();
            if ((after ? sqlite3_preupdate_new(db_, i, &value) : sqlite3_preupdate_old(db_, i, &value)) != SQLITE_OK ||
                value == nullptr)
                out.push_back('\0');
            else
                append_serialized(out, value);
            if (table->primary[static_cast<std::size_t>(i)] == 0) continue;
            null_key = null_key || out[from] == '\0' || out[from] == SQLITE_NULL;
            key.append(out, from, std::string::npos);
        }
        if (null_key) key.clear();
        return out;
    };
    const bool indirect = sqlite3_preupdate_depth(db_) > 0;
    std::string before;
    std::string after;
    std::string old_key;
    std::string new_key;
    if (op != SQLITE_INSERT) before = values(false, old_key);
    if (op != SQLITE_DELETE) after = values(true, new_key);
    // The key a write is filed under: the new row's for an insert, the old row's otherwise.
    const std::string& key = op == SQLITE_INSERT ? new_key : old_key;
    if (key.empty()) return;
    auto at = table->by_key.find(key);
    if (at == table->by_key.end()) {
        Row row;
        row.existed = op != SQLITE_INSERT;
        if (row.existed) row.before = std::move(before);
        row.indirect = indirect;
        row.key = key;
        table->rows.push_back(std::move(row));
        at = table->by_key.emplace(table->rows.back().key, table->rows.size() - 1).first;
    } else if (!indirect) {
        table->rows[at->second].indirect = false;
    }
    // What a read of each recorded key would find now.
    Row& row = table->rows[at->second];
    if (op == SQLITE_DELETE) {
        row.exists = false;
        row.now.clear();
        return;
    }
    if (op == SQLITE_INSERT || new_key == key) {
        row.exists = true;
        row.now = std::move(after);
        return;
    }
    // The key moved: the row under the old one is gone, and the new key is written as a row made.
    row.exists = false;
    row.now.clear();
    if (new_key.empty()) return;
    auto moved = table->by_key.find(new_key);
    if (moved == table->by_key.end()) {
        Row made;
        made.indirect = indirect;
        made.key = new_key;
        table->rows.push_back(std::move(made));
        moved = table->by_key.emplace(table->rows.back().key, table->rows.size() - 1).first;
    } else if (!indirect) {
        table->rows[moved->second].indirect = false;
    }
    table->rows[moved->second].exists = true;
    table->rows[moved->second].now = std::move(after);
}

SqlResult<UndoChangeset> RowRecorder::changes() const {
    if (failure_) return Unexpected(*failure_);
    std::string out;
    for (const auto& table : tables_) {
        bool header = false;
        for (const Row& row : table->rows) {
            std::string record;
            if (!row.existed && row.exists) {
                record.push_back(static_cast<char>(SQLITE_INSERT));
                record.push_back(row.indirect ? 1 : 0);
                record += row.now;
            } else if (row.existed && !row.exists) {
                record.push_back(static_cast<char>(SQLITE_DELETE));
                record.push_back(row.indirect ? 1 : 0);
                record += row.before;
            } else if (row.existed && row.exists) {
                std::string old_values;
                std::string new_values;
                bool changed_any = false;
                const std::vector<std::string_view> before = split_values(row.before);
                const std::vector<std::string_view> now = split_values(row.now);
                if (before.size() != table->primary.size() || now.size() != table->primary.size())
                    return Unexpected(SqlFailure::engine(SQLITE_CORRUPT, "the undo record could not be read"));
                for (std::size_t i = 0; i < before.size(); ++i) {
                    const bool changed = !same_value(before[i], now[i]);
                    changed_any = changed_any || changed;
                    if (changed || table->primary[i] != 0)
                        old_values += before[i];
                    else
                        old_values.push_back('\0');
                    if (changed)
                        new_values += now[i];
                    else
                        new_values.push_back('\0');
                }
                if (!changed_any) continue;
                record.push_back(static_cast<char>(SQLITE_UPDATE));
                record.push_back(row.indirect ? 1 : 0);
                record += old_values;
                record += new_values;
            } else {
                continue;
            }
            if (!header) {
                out.push_back('T');
                put_varint(out, table->columns.size());
                out.append(reinterpret_cast<const char*>(table->primary.data()), table->primary.size());
                out.append(table->name);
                out.push_back('\0');
                header = true;
            }
            out += record;
        }
    }
    return UndoChangeset(out.begin(), out.end());
}

SqlResult<std::unique_ptr<RowRecorder>> start_undo_session(Connection& connection) {
    return RowRecorder::start(connection);
}

SqlResult<UndoChangeset> recorded_changes(const RowRecorder& recorder) { return recorder.changes(); }

// The recording lives on the connection from the change's first lease to its last: the pool keeps that
// connection until the recording is gone (a replacement would leave the change unrecorded and free what
// the recording points into).
Result<std::unique_ptr<UndoRecording>> UndoRecording::start(DatabasePool& pool) {
    pool.hold_connection();
    auto recorder = pool.run([](Connection& c) { return start_undo_session(c); });
    if (!recorder) {
        pool.let_go_of_connection();
        return Unexpected(CoreError::database(std::move(recorder).error()));
    }
    return std::unique_ptr<UndoRecording>(new UndoRecording(pool, std::move(*recorder)));
}

UndoRecording::~UndoRecording() {
    if (!recorder_) return;
    // The recording must end on the worker, which owns the connection; a pool that has shut down has
    // closed the connection already, and the recording with it is gone from use.
    (void)pool_.run([recorder = recorder_.release()](Connection&) -> SqlResult<void> {
        delete recorder;
        return {};
    });
    pool_.let_go_of_connection();
}

SqlResult<std::optional<UndoChangeset>> UndoRecording::finish(std::size_t limit_bytes) {
    if (!recorder_) return std::optional<UndoChangeset>();
    RowRecorder* recorder = recorder_.release();
    struct LetGo {
        DatabasePool& pool;
        ~LetGo() { pool.let_go_of_connection(); }
    } let_go{pool_};
    return pool_.run([recorder, limit_bytes](Connection&) -> SqlResult<std::optional<UndoChangeset>> {
        const std::unique_ptr<RowRecorder> ending(recorder);
        auto changes = ending->changes();
        if (!changes) return Unexpected(std::move(changes).error());
        if (changes->size() > limit_bytes) return std::optional<UndoChangeset>();
        return std::optional<UndoChangeset>(std::move(*changes));
    });
}

UndoGuard::UndoGuard(std::string label, std::unique_ptr<UndoRecording> recording, WriteGateHold gate,
                     std::uint64_t incoming_changes, std::size_t limit_bytes)
    : label_(std::move(label)),
      gate_(std::move(gate)),
      recording_(std::move(recording)),
      incoming_changes_(incoming_changes),
      limit_bytes_(limit_bytes) {}
UndoGuard::UndoGuard(UndoGuard&&) noexcept = default;
UndoGuard& UndoGuard::operator=(UndoGuard&&) noexcept = default;
UndoGuard::~UndoGuard() = default;

Result<UndoGuard> begin_undoable_change(WriteGateHold held, DatabasePool& pool, std::string_view label,
                                        std::size_t limit_bytes) {
    // Read first: a change applied while the recording starts counts as recorded.
    const std::uint64_t incoming = held.incoming_changes();
    auto recording = UndoRecording::start(pool);
    // A failed start releases the gate with `held` as it goes out of scope.
    if (!recording) return Unexpected(std::move(recording).error());
    return UndoGuard(std::string(label), std::move(*recording), std::move(held), incoming, limit_bytes);
}

Result<UndoGuard> begin_undoable_change(const std::shared_ptr<WriteGate>& gate, DatabasePool& pool,
                                        std::string_view label, std::size_t limit_bytes) {
    return begin_undoable_change(gate->acquire().get(), pool, label, limit_bytes);
}

void UndoGuard::commit() && { store(std::nullopt); }

void UndoGuard::commit_undoable_change_with_disk_change(ManagedDiskChange disk_change) && {
    store(std::move(disk_change));
}

void UndoGuard::commit_irreversible_change() && { std::move(*this).discard_undo_history(); }

void UndoGuard::discard_undo_history() && {
    gate_.undo_slot().reset();
    recording_.reset();
    gate_.release();
}

void UndoGuard::store(std::optional<ManagedDiskChange> disk_change) {
    auto& slot = gate_.undo_slot();
    std::optional<UndoChangeset> changes;
    if (recording_) {
        auto finished = recording_->finish(limit_bytes_);
        recording_.reset();
        if (finished) changes = std::move(*finished);
    }
    // Another device's changes applied during the change were recorded with it: undoing them here would
    // publish their reversal as this device's change.
    if (gate_.incoming_changes() != incoming_changes_) changes.reset();
    if (changes)
        slot = UndoEntry{std::move(label_), std::move(*changes), std::move(disk_change), incoming_changes_,
                         incoming_changes_};
    else
        slot.reset();
    gate_.release();
}

}  // namespace vantarel::storage
