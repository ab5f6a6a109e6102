#pragma once
// The password check before a stored world is shown or copied: one read, outside any transaction or on
// the caller's connection.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Checks a password against the `password_salt` and `password_hash` columns of the current `rooms` row
// (the rules of crypto::verify_world_password); a row without both columns is a Database failure.
Result<void> verify_world_password(const Statement& room_row, const std::optional<std::string_view>& password);

// NotFound, CorruptData, WorldPasswordRequired, Crypto, InvalidWorldPassword, Database.
Result<void> check_world_password(DatabasePool& pool, std::string_view world_id,
                                  const std::optional<std::string>& password);
Result<void> check_world_password(Connection& c, std::string_view world_id, const std::optional<std::string>& password);

}  // namespace vantarel::storage
