/*
 * Creates an empty synchronisation state that several owners can share.
 */
#include "storage/managed_sync/managed_sync.hpp"

namespace vantarel::storage {

std::shared_ptr<ManagedSyncRuntime> make_managed_sync_runtime() { return std::make_shared<ManagedSyncRuntime>(); }

}  // namespace vantarel::storage
