#pragma once
// Devices sharing a workspace folder show each other where they are: each writes its presence record
// into its own device folder and reads the others'. The name, the choice to share at all and the avatar
// colour are this installation's (`presence-settings.json` in the local data directory); a device
// profile beside the presence record tells other devices and tools the same.
//
// Also the pieces the session snapshots share: the scan of device folders, the count of conflicted
// copies and leftover partial files, the name and colour rules and the recent-time check.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/presence.hpp"

namespace vantarel::portable {

inline constexpr std::string_view kPresenceSettingsFileName = "presence-settings.json";
inline constexpr std::string_view kPresenceFileName = "presence.json";
inline constexpr std::string_view kDeviceProfileFileName = "device.json";
inline constexpr std::int64_t kStalePresenceMillis = 90'000;
inline constexpr std::int64_t kFutureToleranceMillis = 300'000;
inline constexpr std::size_t kMaxDeviceFolders = 128;
inline constexpr std::size_t kMaxCountedEntries = 256;

// ---- shared rules ------------------------------------------------------------------------------------

// 1 to 64 characters, no surrounding white space, no control character; InvalidPreferences.
Result<void> validate_device_name(std::string_view name);
// "#" and six digits 0-9 or A-F; InvalidPreferences.
Result<void> validate_avatar_color(std::string_view color);
std::string derive_avatar_color(std::string_view device_id);
// An RFC 3339 time at most 300 s after `now_millis`, as milliseconds; InvalidWorkspaceMetadata.
Result<std::int64_t> parse_recent_timestamp(std::string_view text, std::int64_t now_millis);
std::string derive_device_ref(std::string_view workspace_id, std::string_view device_id);

// Counts one to `skipped`, staying at the largest value.
void count_skipped(std::uint64_t& skipped, std::uint64_t more = 1);

// The device folders of .vantarel/device-state (at most 128 entries looked at), by name. Entries that
// are not folders named by a canonical id, or that are links, count in `skipped`; with
// `require_sessions` a folder without a `sessions` entry is passed over silently.
Result<std::vector<std::filesystem::path>> list_device_folders(const std::filesystem::path& metadata_root,
                                                               bool require_sessions, std::uint64_t& skipped);
// Entries (at most 256) that fail to read, are named as conflicted copies, or are leftover ".partial" files.
Result<std::uint64_t> count_conflicted_and_partial_files(const std::filesystem::path& folder);
// A real folder (not a link, not a placeholder whose content is elsewhere).
Result<void> check_real_folder(const std::filesystem::path& folder);
Result<void> ensure_device_sessions_dir(const ActiveWorkspaceLayout& layout);

// ---- settings ----------------------------------------------------------------------------------------

Result<records::workspace::LocalPresenceSettings> load_or_create_presence_settings(const ActiveWorkspaceLayout& layout);
// The settings, after writing the device profile.
Result<records::workspace::LocalPresenceSettings> load_device_presence_settings(const ActiveWorkspaceLayout& layout);
// Stores the new name and choice; turning sharing off leaves an offline record behind.
Result<records::workspace::LocalPresenceSettings> save_device_presence_settings(const ActiveWorkspaceLayout& layout,
                                                                                std::string_view app_session_id,
                                                                                std::string_view device_name,
                                                                                bool share_presence);
Result<void> write_device_profile(const ActiveWorkspaceLayout& layout,
                                  const records::workspace::LocalPresenceSettings& settings);

// ---- presence records --------------------------------------------------------------------------------

struct PresenceUpdate {
    std::optional<std::string> world_id;
    double x = 0;
    double z = 0;
    double yaw = 0;
    // None for a status only readers derive ("stale"): refused with InvalidPreferences when written.
    std::optional<records::workspace::PortablePresenceStatus> status;
};

// A heartbeat; dropped without writing while sharing is off, unless it says offline.
Result<void> write_device_presence(const ActiveWorkspaceLayout& layout, std::string_view app_session_id,
                                   const PresenceUpdate& update);
// The offline record written on closing, keeping the last world and position.
Result<void> mark_device_presence_offline(const ActiveWorkspaceLayout& layout, std::string_view app_session_id);
Result<records::workspace::PresenceRecord> read_own_presence(const ActiveWorkspaceLayout& layout);
// The heartbeat time on success.
Result<std::int64_t> validate_presence_record(const records::workspace::PresenceRecord& record,
                                              std::string_view workspace_id, std::string_view device_id,
                                              std::int64_t now_millis);

enum class ReportedPresence : std::uint8_t { Active, Away, Stale, Offline };

struct ListedPresence {
    std::string device_ref;
    records::workspace::PresenceRecord record;
    ReportedPresence status = ReportedPresence::Offline;
    std::int64_t last_seen_at = 0;
};

struct PresenceListing {
    std::vector<ListedPresence> devices;  // in folder order; the caller sorts
    std::uint64_t skipped_invalid_files = 0;
};

// Another device's name as its folder tells it: its device profile, else its presence record; none when
// neither is there and valid.
std::optional<std::string> read_device_name(const ActiveWorkspaceLayout& layout, std::string_view device_id,
                                            std::int64_t now_millis);

// Every other device's valid presence record; this device is never listed.
Result<PresenceListing> collect_device_presence(const ActiveWorkspaceLayout& layout, std::int64_t now_millis);

}  // namespace vantarel::portable
