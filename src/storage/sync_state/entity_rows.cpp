#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {

std::string quoted_identifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

Result<std::vector<std::string>> read_table_column_names(Connection& c, std::string_view table) {
    // The table name comes from the kind table only; it is quoted all the same.
    const std::string text = "PRAGMA table_info(" + quoted_identifier(table) + ")";
    Statement statement = VANTAREL_TRY(prepare(c, text));
    int name_column = -1;
    std::vector<std::string> columns;
    while (VANTAREL_TRY(step(statement))) {
        if (name_column < 0) {
            for (int i = 0; i < statement.column_count(); ++i)
                if (statement.column_name(i) == "name") name_column = i;
            if (name_column < 0) return fail(ErrorKind::CorruptData);
        }
        columns.push_back(statement.column_text(name_column));
    }
    return columns;
}

Result<EntityRowSelect> EntityRowSelect::prepare(Connection& c, std::string_view table,
                                                 std::span<const std::string> columns, bool portable_scope_only,
                                                 std::optional<std::string_view> identity_kind) {
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += ", ";
        text += quoted_identifier(columns[i]);
    }
    if (identity_kind)
        text += ", (SELECT standard_id FROM world_standard_identities WHERE entity_kind = ?2 AND entity_id = ?1)";
    text += " FROM " + quoted_identifier(table) + " WHERE id = ?1";
    if (portable_scope_only) text += " AND storage_scope = 'portable'";
    text += " LIMIT 1";
    std::optional<std::string> kind;
    if (identity_kind) kind.emplace(*identity_kind);
    return EntityRowSelect(VANTAREL_TRY(storage::prepare(c, text)), columns.size(), std::move(kind));
}

Result<bool> EntityRowSelect::read(std::string_view id) {
    // Ready for the next use whatever this one leaves: the last row read, bindings cleared.
    (void)row_.reset();
    // The id is the caller's until this read is over and the kind is kept here: neither is copied.
    row_.bind_unowned(1, id);
    if (identity_kind_) row_.bind_unowned(2, *identity_kind_);
    standard_id_.reset();
    auto found = step(row_);
    if (!found || !*found) {
        (void)row_.reset();
        if (!found) return Unexpected(std::move(found).error());
        return false;
    }
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const int column = static_cast<int>(i);
        StoredColumnValue& value = values_[i];
        value.storage_class = row_.column_class(column);
        switch (value.storage_class) {
        case Statement::StorageClass::Integer: value.integer = row_.column_int64(column); break;
        case Statement::StorageClass::Real: value.real = row_.column_double(column); break;
        // Into the text kept from the last row: its room is reused rather than allocated again.
        case Statement::StorageClass::Text: value.text.assign(row_.column_text_view(column)); break;
        case Statement::StorageClass::Blob:
        case Statement::StorageClass::Null: break;
        }
    }
    if (identity_kind_) {
        const int column = static_cast<int>(values_.size());
        if (!row_.column_is_null(column)) standard_id_ = row_.column_text(column);
    }
    (void)row_.reset();
    return true;
}

Result<bool> entity_row_exists(Connection& c, std::string_view table, std::string_view id) {
    Statement exists =
        VANTAREL_TRY(prepare(c, "SELECT EXISTS (SELECT 1 FROM " + quoted_identifier(table) + " WHERE id = ?)"));
    exists.bind(1, id);
    VANTAREL_TRY(step(exists));
    return exists.column_int64(0) != 0;
}

Result<void> upsert_entity_row(Connection& c, std::string_view table, std::span<const std::string> columns,
                               std::string_view payload_json, std::int64_t now) {
    // Every identifier here is a column of the live table that the payload's members were matched
    // against; no text of the payload itself enters the statement.
    std::string names;
    std::string values;
    std::string updates;
    for (const std::string& column : columns) {
        names += quoted_identifier(column) + ", ";
        values += "json_extract(?1, '$." + column + "'), ";
        if (column != "id") updates += quoted_identifier(column) + " = excluded." + quoted_identifier(column) + ", ";
    }
    std::string text = "INSERT INTO " + quoted_identifier(table) + " (" + names +
                       "revision, created_at, updated_at) SELECT " + values +
                       "1, ?2, ?2\nON CONFLICT(id) DO UPDATE SET " + updates +
                       "revision = " + quoted_identifier(table) + ".revision + 1, updated_at = excluded.updated_at";
    Statement statement = VANTAREL_TRY(prepare(c, text));
    statement.bind(1, payload_json).bind(2, now);
    return run(statement);
}

}  // namespace vantarel::storage
