#pragma once
// The rows the managed box commands read and write besides the disk: a box with everything about its
// source that a change of the real item needs, the retirement of a source once a world stops showing
// it, and the removal of a source together with every box and wall poster that shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "records/commands/box_records.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
