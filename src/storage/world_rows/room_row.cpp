#include "storage/world_rows/world_rows.hpp"

#include <string>
#include <utility>

#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {

Result<records::WorldDto> read_room_row(Connection& connection, std::string_view room_id) {
    auto statement = connection.prepare(std::string(kRoomRowSelect) + " WHERE id = ?");
    if (!statement) return Unexpected(CoreError::database(std::move(statement).error()));
    statement->bind(1, room_id);
    auto stepped = statement->step();
    if (!stepped) return Unexpected(CoreError::database(std::move(stepped).error()));
    if (!*stepped) return Unexpected(CoreError(ErrorKind::NotFound));
    return decode_world_row(*statement);
}

Result<records::WorldDto> load_room_row(DatabasePool& pool, std::string_view room_id) {
    // The decoded row travels as a value of its own; only a connection that cannot be had is an SQL failure.
    auto read = pool.run([room_id](Connection& connection) -> SqlResult<Result<records::WorldDto>> {
        return read_room_row(connection, room_id);
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(read).value();
}

Result<std::vector<records::WorldDto>> load_room_rows(DatabasePool& pool) {
    // The decoded rows come back as a value of their own; only the statement's failures are SQL ones.
    auto worlds = pool.run([](Connection& c) -> SqlResult<Result<std::vector<records::WorldDto>>> {
        auto statement = c.prepare(std::string(kRoomRowSelect) + " ORDER BY sort_order, created_at");
        if (!statement) return Unexpected(std::move(statement).error());
        return decode_all_rows(*statement, decode_world_row);
    });
    if (!worlds) return Unexpected(CoreError::database(std::move(worlds).error()));
    return std::move(*worlds);
}

}  // namespace vantarel::storage
