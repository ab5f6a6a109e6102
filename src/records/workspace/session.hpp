#pragma once
// Session snapshots: the open workspace items a device publishes for one world, so that other devices
// can list its session and resume it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/workspace/document.hpp"
#include "records/workspace/workspace_item.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kSessionSnapshotFormat = "vantarel.device-session";

struct PortableSessionItem {
    std::string id;
    WorkspaceItemKind item_kind = WorkspaceItemKind::Text;
    std::string object_id;
    std::optional<std::string> source_ref;
    std::string content_type;
    std::string title;
    WorkspacePresentationMode presentation_mode = WorkspacePresentationMode::Spatial;
    WorkspaceLifecycleStatus lifecycle_status = WorkspaceLifecycleStatus::Open;
    bool pinned = false;
    std::optional<WorkspaceTransformDto> transform;
    WorkspaceViewerState viewer_state;

    friend bool operator==(const PortableSessionItem&, const PortableSessionItem&) = default;
};

VANTAREL_JSON_RECORD(PortableSessionItem, field("id", &Self::id), field("itemKind", &Self::item_kind),
                     field("objectId", &Self::object_id), field("sourceRef", &Self::source_ref),
                     field("contentType", &Self::content_type), field("title", &Self::title),
                     field("presentationMode", &Self::presentation_mode),
                     field("lifecycleStatus", &Self::lifecycle_status), field("pinned", &Self::pinned),
                     field("transform", &Self::transform), field("viewerState", &Self::viewer_state));

// The snapshot as read: its items stay JSON values, converted one by one afterwards, so that one bad
// item costs that item and not the whole file.
struct PortableSessionSnapshotWire {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string device_id;
    std::string app_session_id;
    std::string device_name;
    std::string app_version;
    std::string saved_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    std::string world_id;
    std::int64_t session_revision = 0;
    std::int32_t max_open_items = 0;
    std::optional<std::string> active_item_id;
    std::vector<json::Tree> items;

    friend bool operator==(const PortableSessionSnapshotWire&, const PortableSessionSnapshotWire&) = default;
};

VANTAREL_JSON_RECORD(PortableSessionSnapshotWire, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("workspaceId", &Self::workspace_id),
                     field("deviceId", &Self::device_id), field("appSessionId", &Self::app_session_id),
                     field("deviceName", &Self::device_name), field("appVersion", &Self::app_version),
                     field("savedAt", &Self::saved_at), field("worldId", &Self::world_id),
                     field("sessionRevision", &Self::session_revision), field("maxOpenItems", &Self::max_open_items),
                     field("activeItemId", &Self::active_item_id), field("items", &Self::items));

// The snapshot as written: the same members and form, with typed items.
struct PortableSessionSnapshot {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string device_id;
    std::string app_session_id;
    std::string device_name;
    std::string app_version;
    std::string saved_at;
    std::string world_id;
    std::int64_t session_revision = 0;
    std::int32_t max_open_items = 0;
    std::optional<std::string> active_item_id;
    std::vector<PortableSessionItem> items;

    friend bool operator==(const PortableSessionSnapshot&, const PortableSessionSnapshot&) = default;
};

VANTAREL_JSON_RECORD(PortableSessionSnapshot, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("workspaceId", &Self::workspace_id),
                     field("deviceId", &Self::device_id), field("appSessionId", &Self::app_session_id),
                     field("deviceName", &Self::device_name), field("appVersion", &Self::app_version),
                     field("savedAt", &Self::saved_at), field("worldId", &Self::world_id),
                     field("sessionRevision", &Self::session_revision), field("maxOpenItems", &Self::max_open_items),
                     field("activeItemId", &Self::active_item_id), field("items", &Self::items));

// One item of a snapshot as read (strict; its transform and viewer state skip undeclared members).
Expected<PortableSessionItem, std::string> read_session_item(const json::Tree& element);

}  // namespace vantarel::records::workspace
