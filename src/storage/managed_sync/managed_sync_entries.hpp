#pragma once
// The `managed_sync_entries` rows: one for every folder and file below the managed root that the
// synchronisation has seen, keyed by its entry key, with the source that stands for it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_walk_records.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// What the recording compares an entry with; none when there is no row for the key. A value of the
// wrong kind reads as absent (the source, the hash) or false.
struct StoredManagedEntry {
    std::optional<std::string> folder_source_id;
    std::optional<std::vector<std::uint8_t>> locator_hash;
    bool suppressed = false;
};
Result<std::optional<StoredManagedEntry>> read_managed_entry(Connection& c, const managed_fs::ManagedEntryKey& key);

// An entry's source and its parent's key, each read on its own: Database for a value of the wrong kind,
// met only where the caller reads that column.
struct ManagedEntryLink {
    Result<std::optional<std::string>> folder_source_id;
    Result<std::optional<managed_fs::ManagedEntryKey>> parent_entry_key;
};
Result<std::optional<ManagedEntryLink>> read_managed_entry_link(Connection& c, const managed_fs::ManagedEntryKey& key);

// Writes the entry as scanned in `generation`; an existing row keeps its source when none is given. A
// row that holds this locator under another key (a folder moved away while a new one took its place)
// stands for what is now at this path: it goes first.
Result<void> record_managed_entry(Connection& c, const managed_fs::ScannedEntry& entry,
                                  const std::optional<std::string>& folder_source_id, std::int64_t generation,
                                  std::int64_t now);

// Shows or hides the source's entries as objects of the world.
Result<void> set_managed_entries_suppressed(Connection& c, std::string_view folder_source_id, bool suppressed,
                                            std::int64_t now);

// Every entry of source `from` names source `to` instead.
Result<void> change_managed_entries_source(Connection& c, std::string_view from, std::string_view to);

// Whether any entry names the source.
Result<bool> source_has_managed_entry(Connection& c, std::string_view folder_source_id);
// Whether a shown entry directly inside the root names the source.
Result<bool> source_has_shown_top_entry(Connection& c, std::string_view folder_source_id);

// Every entry key by its locator hash. Database for a row whose hash or key is not 32 bytes.
Result<managed_fs::KnownKeysByHash> read_managed_entry_keys_by_hash(Connection& c);
// The key of the entry at this path, if any. Database for a key that is not 32 bytes.
Result<std::optional<managed_fs::ManagedEntryKey>> find_managed_entry_key_at(Connection& c,
                                                                             const std::filesystem::path& path);

// Where an entry stands, as stored.
struct ManagedEntryPlace {
    managed_fs::ManagedEntryKey key{};
    std::string platform;
    std::string native_locator;
};
// Calls `visit` with every entry in turn, while the rows are read. Database for a key that is not 32 bytes.
Result<void> visit_managed_entry_places(Connection& c,
                                        const std::function<Result<void>(const ManagedEntryPlace&)>& visit);

// Deletes the entry with this key; `removed` learns the source and place of the row first.
struct RemovedManagedEntry {
    std::optional<std::string> folder_source_id;
    std::string platform;
    std::string native_locator;
};
Result<std::vector<RemovedManagedEntry>> delete_managed_entry(Connection& c, const managed_fs::ManagedEntryKey& key);

// Deletes every entry not seen since `generation`; answers the sources those rows named (each once) and
// whether any row went.
struct StaleManagedEntries {
    std::vector<std::string> folder_source_ids;
    bool any_deleted = false;
};
Result<StaleManagedEntries> delete_managed_entries_before(Connection& c, std::int64_t generation);

}  // namespace vantarel::storage
