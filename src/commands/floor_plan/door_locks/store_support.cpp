/*
 * Wipes key bytes through OPENSSL_cleanse, which the optimiser does not drop.
 */
#include "commands/floor_plan/door_locks/store_support.hpp"

#include <openssl/crypto.h>

namespace vantarel::commands::door_locks {

WipedKey::~WipedKey() { OPENSSL_cleanse(key_.data(), key_.size()); }

}  // namespace vantarel::commands::door_locks
