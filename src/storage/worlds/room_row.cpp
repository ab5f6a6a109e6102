#include "storage/worlds/room_row.hpp"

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

}  // namespace vantarel::storage
