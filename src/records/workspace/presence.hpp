#pragma once
// Presence documents of a device folder: `presence-settings.json` (how the device is shown and whether
// it shares its presence) and `presence.json` (its last published presence).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "records/workspace/document.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kLocalPresenceSettingsFormat = "vantarel.local-presence-settings";
inline constexpr std::string_view kPresenceRecordFormat = "vantarel.device-presence";

struct LocalPresenceSettings {
    std::string format;
    std::uint32_t format_version = 0;
    std::string device_id;
    std::string device_name;
    bool share_presence = false;
    std::string avatar_color;  // "#" and six upper-case hexadecimal digits

    friend bool operator==(const LocalPresenceSettings&, const LocalPresenceSettings&) = default;
};

VANTAREL_JSON_RECORD(LocalPresenceSettings, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("deviceId", &Self::device_id),
                     field("deviceName", &Self::device_name), field("sharePresence", &Self::share_presence),
                     field("avatarColor", &Self::avatar_color));

// The published status; "stale" is what readers derive from an old heartbeat, never stored.
enum class PortablePresenceStatus : std::uint8_t { Active, Away, Offline };
VANTAREL_JSON_ENUM(PortablePresenceStatus, "active", "away", "offline");

struct PresenceRecord {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string device_id;
    std::string app_session_id;
    std::string device_name;
    std::string app_version;
    std::optional<std::string> active_world_id;  // none is written as null
    double x = 0.0;
    double z = 0.0;
    double yaw = 0.0;
    PortablePresenceStatus status = PortablePresenceStatus::Active;
    std::string heartbeat_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    std::uint64_t sequence = 0;
    std::string avatar_color;

    friend bool operator==(const PresenceRecord&, const PresenceRecord&) = default;
};

VANTAREL_JSON_RECORD(PresenceRecord, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("workspaceId", &Self::workspace_id), field("deviceId", &Self::device_id),
                     field("appSessionId", &Self::app_session_id), field("deviceName", &Self::device_name),
                     field("appVersion", &Self::app_version), field("activeWorldId", &Self::active_world_id),
                     field("x", &Self::x), field("z", &Self::z), field("yaw", &Self::yaw),
                     field("status", &Self::status), field("heartbeatAt", &Self::heartbeat_at),
                     field("sequence", &Self::sequence), field("avatarColor", &Self::avatar_color));

}  // namespace vantarel::records::workspace
