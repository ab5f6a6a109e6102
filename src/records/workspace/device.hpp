#pragma once
// Device identity documents: the local `device.json` (this installation's identity, the same for every
// workspace), a workspace's `installation.json` claim on a device folder, and the device profile that
// the other devices of the workspace see.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "records/workspace/document.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kDeviceRecordFormat = "vantarel.local-device";
inline constexpr std::string_view kWorkspaceDeviceClaimFormat = "vantarel.workspace-device-claim";
inline constexpr std::string_view kDeviceProfileFormat = "vantarel.device-profile";

struct DeviceRecord {
    std::string format;
    std::string device_id;
    std::string created_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    // Left out when absent; an identity without them is completed after reading.
    std::optional<std::string> installation_id;
    std::optional<std::string> host_fingerprint;  // "sha256:" and 64 lower-case hexadecimal digits

    friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

VANTAREL_JSON_RECORD(DeviceRecord, min_elements(3), field("format", &Self::format), field("deviceId", &Self::device_id),
                     field("createdAt", &Self::created_at),
                     field("installationId", &Self::installation_id).omit_when_none(),
                     field("hostFingerprint", &Self::host_fingerprint).omit_when_none());

struct WorkspaceDeviceClaim {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string device_id;
    std::string installation_id;
    std::string created_at;

    friend bool operator==(const WorkspaceDeviceClaim&, const WorkspaceDeviceClaim&) = default;
};

VANTAREL_JSON_RECORD(WorkspaceDeviceClaim, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("workspaceId", &Self::workspace_id),
                     field("deviceId", &Self::device_id), field("installationId", &Self::installation_id),
                     field("createdAt", &Self::created_at));

// Read back for the device's name where another device names it (what its synchronisation waits for).
struct DeviceProfileRecord {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string device_id;
    std::string device_name;
    std::string app_version;
    std::string avatar_color;
    std::string updated_at;

    friend bool operator==(const DeviceProfileRecord&, const DeviceProfileRecord&) = default;
};

VANTAREL_JSON_RECORD(DeviceProfileRecord, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("workspaceId", &Self::workspace_id), field("deviceId", &Self::device_id),
                     field("deviceName", &Self::device_name), field("appVersion", &Self::app_version),
                     field("avatarColor", &Self::avatar_color), field("updatedAt", &Self::updated_at));

}  // namespace vantarel::records::workspace
