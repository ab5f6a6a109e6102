#include "storage/world_rows/world_password_check.hpp"

#include "crypto/secrets.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

std::optional<std::vector<std::uint8_t>> optional_blob(const Statement& row, int index) {
    if (row.column_is_null(index)) return std::nullopt;
    return row.column_blob(index);
}

int column_index(const Statement& row, std::string_view name) {
    for (int i = 0; i < row.column_count(); ++i)
        if (row.column_name(i) == name) return i;
    return -1;
}

}  // namespace

Result<void> verify_world_password(const Statement& room_row, const std::optional<std::string_view>& password) {
    const int salt_index = column_index(room_row, "password_salt");
    const int hash_index = column_index(room_row, "password_hash");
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
    std::optional<std::string_view> offered;
    if (password) offered = *password;
    return verify_world_password(room, offered);
}

Result<void> check_world_password(DatabasePool& pool, std::string_view world_id,
                                  const std::optional<std::string>& password) {
    return run_on_pool(pool, [&](Connection& c) { return check_world_password(c, world_id, password); });
}

}  // namespace vantarel::storage
