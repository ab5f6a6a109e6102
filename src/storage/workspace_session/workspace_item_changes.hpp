#pragma once
// Opening, changing, placing, focusing and closing workspace items, and the device's cap on open items.
// Device-local session data: plain transactions outside the write gate, no undo step, nothing queued for
// portable synchronisation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "storage/workspace_session/workspace_items.hpp"

namespace vantarel::storage {

// The input's own rules, its world, and a source reference only for a text or PDF document: run before
// the reference is resolved.
Result<void> check_new_workspace_item(const LocalState& state, const records::WorkspaceItemCreateInput& input);

// Opens the item, or reopens the one of the same world, kind, object and reference already open (then
// only its presentation mode is taken, it turns "open" and its revision rises). `source_ref` is the
// resolved reference, none for the object's own document. The item becomes the world's active one.
Result<records::WorkspaceItemDto> create_workspace_item(const LocalState& state,
                                                        const records::WorkspaceItemCreateInput& input,
                                                        const std::optional<std::string>& source_ref);

// Presentation, lifecycle, pinning and viewer state at the expected revision; the transform must be the
// stored one.
Result<records::WorkspaceItemDto> update_workspace_item(const LocalState& state,
                                                        const records::WorkspaceItemUpdateInput& input);

// Moves the screen of an open spatial item to a free cell of its world's floor grid.
Result<records::WorkspaceItemDto> update_workspace_transform(const LocalState& state,
                                                             const records::WorkspaceTransformUpdateInput& input);

// Makes the item the world's active one, or clears the active item.
Result<void> focus_workspace_item(const LocalState& state, std::string_view world_id,
                                  const std::optional<std::string>& item_id);

// What a closed item showed, for ending its native sessions after the commit.
struct ClosedWorkspaceItem {
    std::string world_id;
    records::WorkspaceItemKind kind = records::WorkspaceItemKind::Text;
    std::string object_id;
};
// Removes the item at the expected revision, with its recovery draft.
Result<ClosedWorkspaceItem> close_workspace_item(const LocalState& state, std::string_view item_id,
                                                 std::int64_t expected_revision);

// 16, 32 or 64 (else InvalidPreferences), kept in the session settings and the preferences alike.
Result<records::PreferencesDto> set_max_open_workspace_items(const LocalState& state, std::int32_t cap);

}  // namespace vantarel::storage
