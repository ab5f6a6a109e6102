/*
 * Reads and replaces the salt and hash columns of the preferences row on the caller's connection,
 * without comparing or deriving anything itself.
 */
#include "storage/preferences/preferences.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

// Testing for NULL first keeps an unset column apart from a stored empty blob.
std::optional<std::vector<std::uint8_t>> optional_blob(const Statement& row, int column) {
    if (row.column_is_null(column)) return std::nullopt;
    return row.column_blob(column);
}

}  // namespace

Result<MasterColumns> read_master_columns(Connection& c) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT master_salt, master_hash FROM app_preferences WHERE id = 1"));
    if (!VANTAREL_TRY(step(statement)))
        return Unexpected(CoreError::database(SqlFailure::layer("the preferences row is missing")));
    return MasterColumns{optional_blob(statement, 0), optional_blob(statement, 1)};
}

// One UPDATE sets both columns, so a new verifier is never stored beside the previous salt. The
// salt is parameter 1 and the verifier parameter 2.
Result<void> write_master_columns(Connection& c, const crypto::Salt& salt,
                                  const std::array<std::uint8_t, 32>& verifier) {
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE app_preferences SET master_salt = ?, master_hash = ?, "
                                       "revision = revision + 1, updated_at = ? WHERE id = 1"));
    update.bind_blob(1, salt).bind_blob(2, verifier).bind(3, now_unix_millis());
    return run(update);
}

}  // namespace vantarel::storage
