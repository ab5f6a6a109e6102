#pragma once
// The memory the pool's connection keeps in its page cache, handed back while the program is idle.

#include "storage/database/database.hpp"

namespace vantarel::storage {

// Frees the cached pages no statement holds; they are read from the file again when next needed.
// A pool that cannot be reached in time is left as it is.
void release_cache_memory(DatabasePool& pool);

}  // namespace vantarel::storage
