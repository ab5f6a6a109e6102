#pragma once
// Finding the real file or folder behind a box and checking that it is still the one that was registered.
// Every check records its outcome in `folder_sources` before it answers, also when the caller only reads;
// such a record changes the status and last-seen time only, never the row's revision, so a check can
// never make the user's next edit of the source fail as a conflict.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "records/enums.hpp"
#include "storage/boxes/source_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

struct CheckedSource {
    std::string source_id;
    std::filesystem::path path;  // as stored in the locator
    bool is_file = false;
};

enum class StoredSourceKey { Source, Box };

// The source with that id, or the source behind the box with that id; absent when there is none.
Result<std::optional<StoredSource>> load_stored_source(DatabasePool& pool, StoredSourceKey key, std::string_view id);
// The source behind the box with that id, on a connection the caller holds.
Result<std::optional<StoredSource>> stored_source_of_box(Connection& c, std::string_view box_id);

// The native path of a stored locator (the portable path codec).
using platform::decode_native_locator;

// Checks the source on disk and records the outcome: the same item → "available" (seen now) and the
// path; another item, or one of the other kind → "missing", SourceChanged; gone → "missing",
// SourceMissing; access refused → "permission_denied", PermissionDenied; anything else → "offline",
// SourceUnavailable. No row: NotFound; a kind other than "directory" or "file": CorruptData.
Result<CheckedSource> refresh_source_status(const LocalState& state, std::string_view source_id);

// refresh_source_status for several stored sources at once, one answer per row in order: a source
// named twice is checked once, and every outcome is recorded in one transaction. When that record
// fails, every answer is its failure.
std::vector<Result<CheckedSource>> refresh_stored_sources(const LocalState& state,
                                                          const std::vector<StoredSource>& rows);

// refresh_source_status for the source behind a box (no such box: NotFound).
Result<CheckedSource> resolve_box_source(const LocalState& state, std::string_view box_id);

// The kind of a box's source, from the database alone. No such box: NotFound; a stored kind other than
// "directory" or "file": CorruptData.
Result<records::SourceKind> load_box_source_kind(DatabasePool& pool, std::string_view box_id);

// resolve_box_source for a folder source; a file source is InvalidFolder.
Result<CheckedSource> resolve_box_folder_source(const LocalState& state, std::string_view box_id);

}  // namespace vantarel::storage
