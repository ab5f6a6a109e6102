#pragma once
// The password check before a stored world is shown or copied: one read, outside any transaction or on
// the caller's connection.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// NotFound, CorruptData, WorldPasswordRequired, Crypto, InvalidWorldPassword, Database.
Result<void> check_world_password(DatabasePool& pool, std::string_view world_id,
                                  const std::optional<std::string>& password);
Result<void> check_world_password(Connection& c, std::string_view world_id, const std::optional<std::string>& password);

}  // namespace vantarel::storage
