#pragma once
// What the lock and password changes share: the wiping of derived keys. They run in the pool's deferred
// transaction, held open across their steps: key derivations run on the calling task between the
// statements.

#include "crypto/secrets.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands::door_locks {

using storage::run_in;

// Overwrites a derived key when it goes out of scope, whichever way the change ends.
class WipedKey {
public:
    WipedKey() = default;
    explicit WipedKey(const crypto::SecretKey& key) : key_(key) {}
    WipedKey(const WipedKey&) = delete;
    WipedKey& operator=(const WipedKey&) = delete;
    ~WipedKey();
    const crypto::SecretKey& get() const { return key_; }

private:
    crypto::SecretKey key_{};
};

}  // namespace vantarel::commands::door_locks
