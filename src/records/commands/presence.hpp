#pragma once
// Devices sharing one workspace folder: this device's presence update, the other devices and their
// session snapshots, the presence settings, the outcome of a synchronisation round, and the folder
// chosen as the workspace.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/command_error.hpp"

namespace vantarel::records {

enum class DevicePresenceStatus { Active, Away, Stale, Offline };
VANTAREL_JSON_ENUM(DevicePresenceStatus, "active", "away", "stale", "offline");

// Read only. The command checks the limits and refuses `stale` after reading.
struct DevicePresenceUpdateInput {
    std::optional<std::string> world_id;  // none: no active world
    double x = 0;
    double z = 0;
    double yaw = 0;
    DevicePresenceStatus status = DevicePresenceStatus::Active;
    friend bool operator==(const DevicePresenceUpdateInput&, const DevicePresenceUpdateInput&) = default;
};
VANTAREL_JSON_RECORD(DevicePresenceUpdateInput, field("worldId", &Self::world_id), field("x", &Self::x),
                     field("z", &Self::z), field("yaw", &Self::yaw), field("status", &Self::status));

struct DevicePresenceEntryDto {
    std::string device_ref;  // opaque digest; the device identifier itself is never sent
    std::string device_name;
    std::string app_version;
    std::optional<std::string> active_world_id;
    double x = 0;
    double z = 0;
    double yaw = 0;
    DevicePresenceStatus status = DevicePresenceStatus::Offline;
    std::int64_t last_seen_at = 0;
    std::string avatar_color;
    friend bool operator==(const DevicePresenceEntryDto&, const DevicePresenceEntryDto&) = default;
};
VANTAREL_JSON_RECORD(DevicePresenceEntryDto, field("deviceRef", &Self::device_ref),
                     field("deviceName", &Self::device_name), field("appVersion", &Self::app_version),
                     field("activeWorldId", &Self::active_world_id), field("x", &Self::x), field("z", &Self::z),
                     field("yaw", &Self::yaw), field("status", &Self::status), field("lastSeenAt", &Self::last_seen_at),
                     field("avatarColor", &Self::avatar_color));

struct DevicePresenceListDto {
    std::vector<DevicePresenceEntryDto> devices;
    std::uint64_t skipped_invalid_files = 0;
    friend bool operator==(const DevicePresenceListDto&, const DevicePresenceListDto&) = default;
};
VANTAREL_JSON_RECORD(DevicePresenceListDto, field("devices", &Self::devices),
                     field("skippedInvalidFiles", &Self::skipped_invalid_files));

// The list order: status in declaration order, then most recently seen first, then deviceRef bytes.
bool presence_listed_before(const DevicePresenceEntryDto& a, const DevicePresenceEntryDto& b);

struct DevicePresenceSettingsDto {
    std::string device_id_short;
    std::string device_name;
    bool share_presence = false;
    std::string avatar_color;
    friend bool operator==(const DevicePresenceSettingsDto&, const DevicePresenceSettingsDto&) = default;
};
VANTAREL_JSON_RECORD(DevicePresenceSettingsDto, field("deviceIdShort", &Self::device_id_short),
                     field("deviceName", &Self::device_name), field("sharePresence", &Self::share_presence),
                     field("avatarColor", &Self::avatar_color));

struct PortableSessionSummaryDto {
    std::string session_ref;
    std::string device_name;
    std::string world_id;
    std::uint64_t item_count = 0;
    std::uint64_t unavailable_item_count = 0;
    std::uint64_t suspended_item_count = 0;
    std::int64_t saved_at = 0;
    bool current_device = false;
    friend bool operator==(const PortableSessionSummaryDto&, const PortableSessionSummaryDto&) = default;
};
VANTAREL_JSON_RECORD(PortableSessionSummaryDto, field("sessionRef", &Self::session_ref),
                     field("deviceName", &Self::device_name), field("worldId", &Self::world_id),
                     field("itemCount", &Self::item_count),
                     field("unavailableItemCount", &Self::unavailable_item_count),
                     field("suspendedItemCount", &Self::suspended_item_count), field("savedAt", &Self::saved_at),
                     field("currentDevice", &Self::current_device));

struct PortableSessionListDto {
    std::vector<PortableSessionSummaryDto> sessions;
    std::uint64_t skipped_invalid_files = 0;
    friend bool operator==(const PortableSessionListDto&, const PortableSessionListDto&) = default;
};
VANTAREL_JSON_RECORD(PortableSessionListDto, field("sessions", &Self::sessions),
                     field("skippedInvalidFiles", &Self::skipped_invalid_files));

// The list order: most recently saved first, then sessionRef bytes.
bool session_listed_before(const PortableSessionSummaryDto& a, const PortableSessionSummaryDto& b);

enum class WorkspaceSyncState {
    UpToDate,
    PublishingChanges,
    ApplyingChanges,
    WaitingForLocallyAvailableFiles,
    ConflictRequiresAttention,
    WorkspaceMetadataIsInvalid,
};
VANTAREL_JSON_ENUM(WorkspaceSyncState, "up_to_date", "publishing_changes", "applying_changes",
                   "waiting_for_locally_available_files", "conflict_requires_attention",
                   "workspace_metadata_is_invalid");

// The change of another device that the synchronisation waits for while its file is not in the folder:
// the device, its name where its folder tells one, the sequence, and since when (milliseconds).
struct WorkspaceSyncWaitDto {
    std::string device_id;
    std::optional<std::string> device_name;
    std::uint64_t sequence = 0;
    std::int64_t since = 0;
    friend bool operator==(const WorkspaceSyncWaitDto&, const WorkspaceSyncWaitDto&) = default;
};
VANTAREL_JSON_RECORD(WorkspaceSyncWaitDto, field("deviceId", &Self::device_id),
                     field("deviceName", &Self::device_name).omit_when_none(), field("sequence", &Self::sequence),
                     field("since", &Self::since));

struct WorkspaceSyncStatusDto {
    std::string display_name;
    std::string provider;
    std::string workspace_id_short;
    WorkspaceSyncState status = WorkspaceSyncState::UpToDate;
    std::uint64_t conflict_count = 0;
    std::uint64_t waiting_file_count = 0;
    std::optional<WorkspaceSyncWaitDto> waiting_for;  // left out while nothing is missing
    std::optional<CommandError> last_failure;  // the error the last pass failed with; left out after one got through
    friend bool operator==(const WorkspaceSyncStatusDto&, const WorkspaceSyncStatusDto&) = default;
};
VANTAREL_JSON_RECORD(WorkspaceSyncStatusDto, field("displayName", &Self::display_name),
                     field("provider", &Self::provider), field("workspaceIdShort", &Self::workspace_id_short),
                     field("status", &Self::status), field("conflictCount", &Self::conflict_count),
                     field("waitingFileCount", &Self::waiting_file_count),
                     field("waitingFor", &Self::waiting_for).omit_when_none(),
                     field("lastFailure", &Self::last_failure).omit_when_none());

// The payload of the event "vantarel:workspace-sync". A pass that failed carries the status it left and
// the error it failed with, which is left out otherwise.
struct PortableSyncResultDto {
    WorkspaceSyncStatusDto workspace;
    std::uint64_t published_operations = 0;
    std::uint64_t applied_operations = 0;
    std::uint64_t skipped_records = 0;
    std::optional<CommandError> failure;
    friend bool operator==(const PortableSyncResultDto&, const PortableSyncResultDto&) = default;
};
VANTAREL_JSON_RECORD(PortableSyncResultDto, field("workspace", &Self::workspace),
                     field("publishedOperations", &Self::published_operations),
                     field("appliedOperations", &Self::applied_operations),
                     field("skippedRecords", &Self::skipped_records),
                     field("failure", &Self::failure).omit_when_none());

struct WorkspaceSelectionDto {
    std::string selection_id;
    std::string display_name;
    std::string provider;
    bool existing_workspace = false;
    bool non_empty = false;
    std::optional<std::string> workspace_id_short;
    friend bool operator==(const WorkspaceSelectionDto&, const WorkspaceSelectionDto&) = default;
};
VANTAREL_JSON_RECORD(WorkspaceSelectionDto, field("selectionId", &Self::selection_id),
                     field("displayName", &Self::display_name), field("provider", &Self::provider),
                     field("existingWorkspace", &Self::existing_workspace), field("nonEmpty", &Self::non_empty),
                     field("workspaceIdShort", &Self::workspace_id_short));

}  // namespace vantarel::records
