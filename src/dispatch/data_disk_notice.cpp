#include "dispatch/data_disk_notice.hpp"

#include <atomic>

#include "storage/database/database.hpp"

namespace vantarel::dispatch {

void tell_if_data_disk_full(Host& host) {
    static std::atomic<bool> told{false};
    if (!storage::recording_skipped_disk_full() || told.exchange(true)) return;
    // No page listened: the next read tells it.
    if (!host.emit(kDataDiskFullEvent, "null")) told.store(false);
}

}  // namespace vantarel::dispatch
