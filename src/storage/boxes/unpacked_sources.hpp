#pragma once
// The source rows an unpacked folder box leaves behind: a source for each entry that becomes a box and
// the folder's own source afterwards.
// Each runs on the caller's connection, inside the unpack's transaction.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/boxes/source_locator.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct EntrySource {
    std::string id;
    bool managed = false;
};

// The entry's source: the stored one at that location when it has no box yet (made available again and
// managed when the folder is), else a new one. DuplicateFile or DuplicateFolder when a box already shows
// it; CorruptData when the stored row is of the other kind.
Result<EntrySource> source_for_unpacked_entry(Connection& c, const SourceLocator& locator, bool is_file,
                                              bool folder_managed, std::int64_t now);

// The unpacked folder's own source: "missing" once its entries moved out of it on disk, else "available".
Result<void> mark_unpacked_folder_source(Connection& c, std::string_view source_id, bool folder_moved,
                                         std::int64_t now);

}  // namespace vantarel::storage
