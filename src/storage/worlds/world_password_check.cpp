/*
 * Reads the salt and hash of one world and leaves the verdict to verify_world_password. The pool
 * overload only borrows a connection and forwards to the other, so both follow the same rules.
 */
#include "storage/worlds/world_password_check.hpp"

#include "storage/database/pool_work.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/preferences/secrets.hpp"

namespace vantarel::storage {

Result<void> check_world_password(Connection& c, std::string_view world_id,
                                  const std::optional<std::string>& password) {
    auto room = VANTAREL_TRY(prepare(c, "SELECT password_salt, password_hash FROM rooms WHERE id = ?"));
    room.bind(1, world_id);
    if (!VANTAREL_TRY(step(room))) return fail(ErrorKind::NotFound);
    // Keeps a password that was not given distinct from an empty one; the view points into the
    // caller's string.
    std::optional<std::string_view> offered;
    if (password) offered = *password;
    return verify_world_password(room, offered);
}

Result<void> check_world_password(DatabasePool& pool, std::string_view world_id,
                                  const std::optional<std::string>& password) {
    return run_on_pool(pool, [&](Connection& c) { return check_world_password(c, world_id, password); });
}

}  // namespace vantarel::storage
