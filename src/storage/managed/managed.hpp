#pragma once
// The managed root's share of world storage: its top-level sources, the rows of a world's device-local
// content folder, managed boxes and the rows their commands read and write, and sources that follow
// their moved items. Other modules include this header of the folder only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/world_local_scan_records.hpp"
#include "platform/source_locators.hpp"
#include "records/commands/box_records.hpp"
#include "records/enums.hpp"
#include "records/managed_disk_change.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/landing_cells.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// The rows the managed box commands read and write besides the disk: a box with everything about its
// source that a change of the real item needs, the retirement of a source once a world stops showing
// it, and the removal of a source together with every box and wall poster that shows it.

struct ManagedBoxRow {
    records::BoxDto box;  // as the interface shows it
    std::string source_id;
    std::optional<std::string> label_override;  // the box's own name, when it has one
    std::string source_name;                    // the source's display name
    std::string platform;
    std::string locator;        // the native locator bytes
    std::string storage_scope;  // the box's: "portable" or "local_world"
    rules::RoomSize room;
};

// NotFound when there is no such box; CorruptData for a stored value the core never writes.
Result<ManagedBoxRow> read_managed_box_row(Connection& c, std::string_view box_id);

// Deletes the box at `revision` (RevisionConflict otherwise) and marks its source as not to be shown in
// the box's world again. A source still shown by a box or a wall poster stays as it is; one that the
// workspace synchronisation owns stays with its synchronisation entries marked as no longer shown; any
// other source row is deleted.
Result<void> remove_box_and_retire_source(Connection& c, std::string_view box_id, std::int64_t revision,
                                          std::string_view source_id, std::string_view world_id);

struct SourceBox {
    std::string id;
    std::string room_id;
    rules::BoxPlacement placement;
};
// Every box of the source in every world, by id.
Result<std::vector<SourceBox>> list_source_boxes(Connection& c, std::string_view source_id);

// Deletes the source's wall posters, its boxes (none left: RevisionConflict) and the source row.
Result<void> remove_source_with_its_objects(Connection& c, std::string_view source_id);

// The source registered at a locator, and whether a box of the world shows it.
struct SourceInWorld {
    std::string id;
    bool shown_in_world = false;
};
Result<std::optional<SourceInWorld>> find_source_in_world(Connection& c, const util::Sha256Digest& locator_hash,
                                                          std::string_view world_id);

// Points an existing source at a managed item found again: its locator, name and identity, available
// and managed, its revision raised. No revision is compared.
Result<void> point_source_at_managed_item(Connection& c, std::string_view id,
                                          const platform::ResolvedSourceLocator& locator, std::int64_t now);

// The storage routines of managed boxes: what undo must remove after a new managed box was made, which
// managed locations the worlds still show, and a source kept from being shown again in one world.

// What undo removes for a managed box that a command just created: a created folder, or a created file
// that must still be empty. NotFound without the box; ReadOnlySource for a source that is not managed;
// CorruptPath for a locator that does not decode; CorruptData for a kind other than "directory" or "file".
Result<records::ManagedDiskChange> load_managed_box_source(const LocalState& state, std::string_view box_id);

struct ShownManagedSource {
    std::string id;
    std::filesystem::path path;
};
// The managed sources, and the sources at or inside `managed_root` whatever their flag, that a box (other
// than `excluded_box_id`) or a source wall poster still shows, each once. On the caller's open
// transaction; CorruptPath for a managed source's locator that does not decode.
Result<std::vector<ShownManagedSource>> list_represented_managed_sources(
    Connection& c, const std::filesystem::path& managed_root, std::optional<std::string_view> excluded_box_id);
// Their paths alone.
Result<std::vector<std::filesystem::path>> list_represented_managed_locators(
    Connection& c, const std::filesystem::path& managed_root, std::optional<std::string_view> excluded_box_id);

// Marks the source as not to be shown again in the world, in both the world's references and its
// synchronisation entries (either may have no row). On the caller's open transaction.
Result<void> suppress_source_in_world(Connection& c, std::string_view source_id, std::string_view world_id);

// Managed sources follow their real items when those are renamed or moved below the managed root: each
// source at or below the old path is located afresh at the matching place below the new path and made
// "available" there. Paths are compared by components, so a sibling "Work2" is not below "Work".

// On the caller's open transaction. Every managed source row is checked first (a kind other than
// "directory" or "file": CorruptData; an undecodable locator: CorruptPath), even those the move does not
// concern; every new place is resolved before the first write, and a refusal there (the item missing or
// of the other kind) fails the call with nothing written.
Result<void> rebase_managed_source_locators(Connection& c, const std::filesystem::path& old_path,
                                            const std::filesystem::path& new_path);

// rebase_managed_source_locators in a transaction of its own ("BEGIN IMMEDIATE"), committed on success.
Result<void> relocate_managed_sources(const LocalState& state, const std::filesystem::path& old_path,
                                      const std::filesystem::path& new_path);

// The rows of a world's device-local content folder (its scan and the synchronisation that records it:
// use_cases/world_local_content.hpp): every item directly in the folder stands in the world as a source
// of scope "local_world" and a box, deeper items are only recorded, and rows for items that are gone
// are removed once a scan has read everything.

// Labels of the derived ids: a source and a box made for an item of a world's folder are named by
// these, then the item's 32-byte key, in the world's namespace. Each carries its terminating zero byte.
inline constexpr std::string_view kLocalSourceIdLabel{"vantarel.local-world.source.v1\0", 31};
inline constexpr std::string_view kLocalPlacementIdLabel{"vantarel.local-world.placement.v1\0", 34};

// The world's name, which names its local content folder when the folder is made. NotFound for a world
// that does not exist; Database.
Result<std::string> read_local_world_folder_name(DatabasePool& pool, std::string_view world_id);

// The entry keys earlier scans of the world's folder recorded, by locator hash. Database.
Result<managed_fs::KnownEntryKeys> read_local_world_entry_keys(DatabasePool& pool, std::string_view world_id);

// Brings the database in line with a scan of the world's folder in one "BEGIN IMMEDIATE" transaction:
// rows of items that are gone are removed only when the scan read everything. CorruptData, CorruptPath,
// RoomFull, Database; a failure changes no row. `changes` learns of the committed changes only.
Result<void> record_world_local_scan(DatabasePool& pool, std::string_view world_id,
                                     const managed_fs::LocalWorldScan& scan, LocalContentChanges& changes);

// Marks the world's entries of the source as not to be shown again (the user removed its box).
Result<void> suppress_local_world_entries(Connection& c, std::string_view source_id, std::string_view world_id,
                                          std::int64_t now);

// Hands the entries of source `from_id` to source `to_id`.
Result<void> move_local_world_entries_to_source(Connection& c, std::string_view from_id, std::string_view to_id);

// The managed root's share of world storage: its top-level items' sources (whose boxes the
// materialisation makes, use_cases/managed_materialisation.hpp) and the removal of a source with
// everything standing for it.

// Removes the source's mounted posters, its boxes and the source itself, in that order, recording the
// ids of the removed boxes and posters in `changes`.
Result<void> delete_managed_source_with_objects(Connection& c, std::string_view source_id,
                                                LocalContentChanges& changes);

// A portable source that stands for an item directly inside the managed root, and whether its box was
// removed by the user.
struct ManagedTopLevelSource {
    std::string id;
    bool suppressed = false;
};
// Every such source but those whose item is known to be gone (a folder the program unpacked, say, whose
// rows in the mirror wait for the refresh that deletes them), read in the caller's transaction.
// CorruptData for a source kind that does not read; Database.
Result<std::vector<ManagedTopLevelSource>> read_managed_top_level_sources(Connection& c);

// An available portable source of one of the managed root's top-level items, and where it is.
struct ManagedTopLevelSourcePath {
    std::string id;
    std::filesystem::path path;
};
// Read on the pool. CorruptData or CorruptPath for a locator that does not decode; Database.
Result<std::vector<ManagedTopLevelSourcePath>> read_managed_top_level_source_paths(DatabasePool& pool);

}  // namespace vantarel::storage
