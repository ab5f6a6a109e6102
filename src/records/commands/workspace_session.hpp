/*
 * Describes the life of an open item as data: a create input states it in full, later inputs
 * replace its changeable state or only its cell placement, and the item record reports the result
 * with its id, use times and revision. The session record gathers the items of one world and names
 * the active one. The two changing inputs carry an expected revision, the counterpart of the
 * revision in the item record. A recovery draft is separate and refers to its item by id. The
 * types only hold and map values; they enforce no limits.
 */
#pragma once
// Open workspace items: the three inputs that open, change and place an item, and the item, session and
// recovery-draft records the core reports. The item kinds, transform and viewer state are the portable
// workspace records, read and written here unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/workspace/workspace_item.hpp"

namespace vantarel::records {

using workspace::WorkspaceItemKind;
using workspace::WorkspaceLifecycleStatus;
using workspace::WorkspacePresentationMode;
using workspace::WorkspaceTransformDto;
using workspace::WorkspaceViewerState;

// Read only; the limits (lengths, UUID forms, the wall-screen transform) are the session commands' checks.
struct WorkspaceItemCreateInput {
    // The input has no id and no revision; both first appear in the reported item.
    std::string world_id;
    WorkspaceItemKind item_kind = WorkspaceItemKind::Text;
    std::string object_id;
    std::optional<std::string> source_ref;
    std::string content_type;
    std::string title;
    WorkspacePresentationMode presentation_mode = WorkspacePresentationMode::Overlay;
    WorkspaceLifecycleStatus lifecycle_status = WorkspaceLifecycleStatus::Open;
    bool pinned = false;
    // None creates the item without a placement. The viewer state below is not optional, so a
    // default one stands in when nothing particular is set.
    std::optional<WorkspaceTransformDto> transform;
    WorkspaceViewerState viewer_state;
};
VANTAREL_JSON_RECORD(WorkspaceItemCreateInput, field("worldId", &Self::world_id), field("itemKind", &Self::item_kind),
                     field("objectId", &Self::object_id), field("sourceRef", &Self::source_ref),
                     field("contentType", &Self::content_type), field("title", &Self::title),
                     field("presentationMode", &Self::presentation_mode),
                     field("lifecycleStatus", &Self::lifecycle_status), field("pinned", &Self::pinned),
                     field("transform", &Self::transform), field("viewerState", &Self::viewer_state));

// Replaces the five changeable members as a whole: no transform means the item loses its placement.
struct WorkspaceItemUpdateInput {
    std::string id;
    // Not one of the five changeable members: together with the id it tells which item is meant,
    // and does not move the item to another world.
    std::string world_id;
    WorkspacePresentationMode presentation_mode = WorkspacePresentationMode::Overlay;
    WorkspaceLifecycleStatus lifecycle_status = WorkspaceLifecycleStatus::Open;
    // To pin an item and change nothing else, a caller still sends its current mode, status,
    // transform and viewer state. Leaving the transform empty would also remove the placement.
    bool pinned = false;
    std::optional<WorkspaceTransformDto> transform;
    WorkspaceViewerState viewer_state;
    std::int64_t expected_revision = 0;
};
VANTAREL_JSON_RECORD(WorkspaceItemUpdateInput, field("id", &Self::id), field("worldId", &Self::world_id),
                     field("presentationMode", &Self::presentation_mode),
                     field("lifecycleStatus", &Self::lifecycle_status), field("pinned", &Self::pinned),
                     field("transform", &Self::transform), field("viewerState", &Self::viewer_state),
                     field("expectedRevision", &Self::expected_revision));

// Places an item as a wall screen by cells.
struct WorkspaceTransformUpdateInput {
    std::string workspace_item_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    // One step is 90 degrees, so 3 means 270. The value is kept as given: -1 describes the same
    // turn as 3 but compares unequal to it.
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t expected_revision = 0;
    friend bool operator==(const WorkspaceTransformUpdateInput&, const WorkspaceTransformUpdateInput&) = default;
};
VANTAREL_JSON_RECORD(WorkspaceTransformUpdateInput, field("workspaceItemId", &Self::workspace_item_id),
                     field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns),
                     field("expectedRevision", &Self::expected_revision));

// Has the members of the create input plus id, the two times and the revision. A member added to
// one usually concerns the other and both field lists.
struct WorkspaceItemDto {
    std::string id;
    std::string world_id;
    WorkspaceItemKind item_kind = WorkspaceItemKind::Text;
    std::string object_id;
    std::optional<std::string> source_ref;
    std::string content_type;
    std::string title;
    WorkspacePresentationMode presentation_mode = WorkspacePresentationMode::Overlay;
    WorkspaceLifecycleStatus lifecycle_status = WorkspaceLifecycleStatus::Open;
    bool pinned = false;
    // Can be none, and is then written as null because the field has no omit_when_none;
    // last_used_at always has a number.
    std::optional<std::int64_t> last_focused_at;
    std::int64_t last_used_at = 0;
    std::optional<WorkspaceTransformDto> transform;
    WorkspaceViewerState viewer_state;
    std::int64_t revision = 0;
};
VANTAREL_JSON_RECORD(WorkspaceItemDto, field("id", &Self::id), field("worldId", &Self::world_id),
                     field("itemKind", &Self::item_kind), field("objectId", &Self::object_id),
                     field("sourceRef", &Self::source_ref), field("contentType", &Self::content_type),
                     field("title", &Self::title), field("presentationMode", &Self::presentation_mode),
                     field("lifecycleStatus", &Self::lifecycle_status), field("pinned", &Self::pinned),
                     field("lastFocusedAt", &Self::last_focused_at), field("lastUsedAt", &Self::last_used_at),
                     field("transform", &Self::transform), field("viewerState", &Self::viewer_state),
                     field("revision", &Self::revision));

// Items most recently used first, ties in creation order (the producer orders them).
struct WorkspaceSessionDto {
    std::string world_id;
    // Refers to the item by id, so reordering the list does not change which one is active. The
    // type does not guarantee that the id occurs in items.
    std::optional<std::string> active_item_id;
    // Items last used at 100, 300 and 200 stand here as 300, 200, 100. Nothing in this record
    // sorts them, so code that fills it must keep that order.
    std::vector<WorkspaceItemDto> items;
    std::uint64_t skipped_invalid_records = 0;  // saturates instead of wrapping
    // Belongs to the session as a whole; each item has its own revision beside it.
    std::int64_t revision = 0;
};
VANTAREL_JSON_RECORD(WorkspaceSessionDto, field("worldId", &Self::world_id),
                     field("activeItemId", &Self::active_item_id), field("items", &Self::items),
                     field("skippedInvalidRecords", &Self::skipped_invalid_records),
                     field("revision", &Self::revision));

// The most a recovery draft may hold, in UTF-8 bytes.
inline constexpr std::size_t kMaxRecoveryDraftBytes = 1'048'576;

// The limit above counts bytes, which is what content.size() returns, not characters: 600,000
// letters of two bytes each take 1,200,000 bytes and exceed it.
struct RecoveryDraftDto {
    std::string workspace_item_id;
    std::string content;
    // Empty until filled in, so a default-constructed draft does not yet hold a valid digest.
    std::string source_fingerprint;  // SHA-256, 64 lower-case hexadecimal digits
    bool source_conflict = false;
    std::int64_t updated_at = 0;
    friend bool operator==(const RecoveryDraftDto&, const RecoveryDraftDto&) = default;
};
VANTAREL_JSON_RECORD(RecoveryDraftDto, field("workspaceItemId", &Self::workspace_item_id),
                     field("content", &Self::content), field("sourceFingerprint", &Self::source_fingerprint),
                     field("sourceConflict", &Self::source_conflict), field("updatedAt", &Self::updated_at));

}  // namespace vantarel::records
