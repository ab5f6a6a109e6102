#pragma once
// Session snapshots of other devices (and this one): `sessions/{worldId}.json` in each device's folder,
// the open items a device had in one world, read with every value checked, listed per world and found
// again by their session reference.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/workspace/session.hpp"

namespace vantarel::portable {

inline constexpr std::size_t kMaxSnapshotItems = 64;

Result<void> validate_source_ref_text(const std::optional<std::string>& source_ref);
Result<void> validate_portable_transform(const std::optional<records::workspace::WorkspaceTransformDto>& transform);
Result<void> validate_portable_viewer_state(records::workspace::WorkspaceItemKind kind,
                                            const records::workspace::WorkspaceViewerState& viewer);
// The viewer state as another device may take it up: text not dirty, media paused, terminals to be
// restarted, program windows to be resumed, folder references and layouts dropped. InvalidWorkspaceItem
// when the state is not the kind's own.
Result<records::workspace::WorkspaceViewerState> to_portable_viewer_state(
    records::workspace::WorkspaceItemKind kind, const records::workspace::WorkspaceViewerState& viewer);
// An item as a snapshot carries it: frozen (not dirty, paused, to be restarted or resumed).
Result<void> validate_session_item(const records::workspace::PortableSessionItem& item);
// The snapshot's savedAt in milliseconds.
Result<std::int64_t> validate_session_snapshot(const records::workspace::PortableSessionSnapshot& snapshot,
                                               std::string_view workspace_id, std::string_view device_id,
                                               std::int64_t now_millis);

struct SnapshotRead {
    records::workspace::PortableSessionSnapshot snapshot;
    std::uint64_t dropped_items = 0;  // items that failed their checks and were left out
};

Result<SnapshotRead> read_session_snapshot_file(const std::filesystem::path& path, std::string_view workspace_id,
                                                std::string_view device_id, std::int64_t now_millis);

std::string derive_session_ref(std::string_view workspace_id, std::string_view device_id, std::string_view world_id);

// Items shown as unavailable, and items that come back suspended (terminals and program windows always).
struct SessionItemCounts {
    std::uint64_t items = 0;
    std::uint64_t unavailable = 0;
    std::uint64_t suspended = 0;
};
SessionItemCounts count_session_items(const records::workspace::PortableSessionSnapshot& snapshot);

struct ListedSession {
    std::string session_ref;
    std::string device_id;
    records::workspace::PortableSessionSnapshot snapshot;
    std::int64_t saved_at = 0;
};

struct SessionListing {
    std::vector<ListedSession> sessions;  // in folder order; the caller sorts
    std::uint64_t skipped_invalid_files = 0;
};

// Every device's snapshot of `world_id`, this device's included.
Result<SessionListing> collect_portable_sessions(const ActiveWorkspaceLayout& layout, std::string_view world_id,
                                                 std::int64_t now_millis);

// Replaces this device's snapshot of the session's world with the session's first 64 items that pass
// the item checks, in portable form. A limit other than 16, 32 or 64 is InvalidPreferences; nothing is
// written when the snapshot as a whole fails its checks or passes 512 KiB.
Result<void> publish_portable_session_snapshot(const ActiveWorkspaceLayout& layout, std::string_view app_session_id,
                                               const records::WorkspaceSessionDto& session,
                                               std::int32_t max_open_items);

// The snapshot a session reference names: InvalidWorkspaceItem for a malformed reference or a snapshot of
// another world, NotFound when no device matches.
Result<records::workspace::PortableSessionSnapshot> read_portable_session_snapshot(const ActiveWorkspaceLayout& layout,
                                                                                   std::string_view session_ref,
                                                                                   std::string_view world_id);

}  // namespace vantarel::portable
