/*
 * Keeps one process-wide flag that is set and never cleared; relaxed order suffices because it
 * guards no other data.
 */
#include "storage/database/database.hpp"

#include <atomic>

namespace vantarel::storage {
namespace {

std::atomic<bool> g_skipped{false};

}  // namespace

void note_recording_skipped_disk_full() { g_skipped.store(true, std::memory_order_relaxed); }

bool recording_skipped_disk_full() { return g_skipped.load(std::memory_order_relaxed); }

}  // namespace vantarel::storage
