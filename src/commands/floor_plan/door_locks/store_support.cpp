#include "commands/floor_plan/door_locks/store_support.hpp"

#include <openssl/crypto.h>

namespace vantarel::commands::door_locks {

std::optional<std::vector<std::uint8_t>> optional_blob(const storage::Statement& row, int column) {
    if (row.column_is_null(column)) return std::nullopt;
    return row.column_blob(column);
}

Result<MasterColumns> read_master_columns(storage::StorageTransaction& transaction) {
    return run_in(transaction, [](storage::Connection& c) -> Result<MasterColumns> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT master_salt, master_hash FROM app_preferences WHERE id = 1"));
        if (!VANTAREL_TRY(step(statement)))
            return Unexpected(CoreError::database(SqlFailure::layer("the preferences row is missing")));
        return MasterColumns{optional_blob(statement, 0), optional_blob(statement, 1)};
    });
}

WipedKey::~WipedKey() { OPENSSL_cleanse(key_.data(), key_.size()); }

}  // namespace vantarel::commands::door_locks
