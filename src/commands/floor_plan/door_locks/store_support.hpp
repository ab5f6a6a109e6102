#pragma once
// What the lock and password changes share: the stored master-password columns and the wiping of derived
// keys. They run in the pool's deferred transaction, held open across their steps: key derivations run
// on the calling task between the statements.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/transaction.hpp"
#include "storage/preferences/secrets.hpp"

namespace vantarel::commands::door_locks {

using storage::prepare;
using storage::run;
using storage::run_in;
using storage::step;

std::optional<std::vector<std::uint8_t>> optional_blob(const storage::Statement& row, int column);

// `master_salt` and `master_hash` of the preferences row; a missing row is Database.
struct MasterColumns {
    std::optional<std::vector<std::uint8_t>> salt;
    std::optional<std::vector<std::uint8_t>> hash;
};
Result<MasterColumns> read_master_columns(storage::StorageTransaction& transaction);

// Overwrites a derived key when it goes out of scope, whichever way the change ends.
class WipedKey {
public:
    WipedKey() = default;
    explicit WipedKey(const storage::SecretKey& key) : key_(key) {}
    WipedKey(const WipedKey&) = delete;
    WipedKey& operator=(const WipedKey&) = delete;
    ~WipedKey();
    const storage::SecretKey& get() const { return key_; }

private:
    storage::SecretKey key_{};
};

}  // namespace vantarel::commands::door_locks
