#include "storage/world_rows/world_rows.hpp"

#include <string>
#include <utility>

#include "storage/database/database.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

using records::StoredColumn;
using Class = Statement::StorageClass;

// A text column reads only as UTF-8 text or NULL.
StoredColumn<std::string> text_column(const Statement& row, int column) {
    StoredColumn<std::string> out;
    switch (row.column_class(column)) {
    case Class::Null: return out;
    case Class::Text: {
        std::string text = row.column_text(column);
        if (util::is_valid_utf8(text)) {
            out.value = std::move(text);
            return out;
        }
        break;
    }
    default: break;
    }
    out.readable = false;
    return out;
}

// A byte column reads only as a blob or NULL.
StoredColumn<std::string> bytes_column(const Statement& row, int column) {
    StoredColumn<std::string> out;
    const Class stored = row.column_class(column);
    if (stored == Class::Blob) {
        const auto bytes = row.column_blob(column);
        out.value = std::string(bytes.begin(), bytes.end());
    } else if (stored != Class::Null) {
        out.readable = false;
    }
    return out;
}

// An integer column reads only as an integer or NULL.
StoredColumn<std::int64_t> integer_column(const Statement& row, int column) {
    StoredColumn<std::int64_t> out;
    const Class stored = row.column_class(column);
    if (stored == Class::Integer)
        out.value = row.column_int64(column);
    else if (stored != Class::Null)
        out.readable = false;
    return out;
}

}  // namespace

Result<std::vector<records::StoredWorldMetadata>> read_world_metadata(DatabasePool& pool) {
    return run_on_pool(pool, [](Connection& c) -> Result<std::vector<records::StoredWorldMetadata>> {
        auto statement = VANTAREL_TRY(prepare(c,
                                              "SELECT id, name, password_salt, password_hash, grid_width, grid_depth, "
                                              "created_at, updated_at FROM rooms ORDER BY sort_order, created_at"));
        std::vector<records::StoredWorldMetadata> out;
        while (VANTAREL_TRY(step(statement)))
            out.push_back(records::StoredWorldMetadata{text_column(statement, 0), text_column(statement, 1),
                                                       bytes_column(statement, 2), bytes_column(statement, 3),
                                                       integer_column(statement, 4), integer_column(statement, 5),
                                                       integer_column(statement, 6), integer_column(statement, 7)});
        return out;
    });
}

}  // namespace vantarel::storage
