#pragma once
// Whole worlds and the light index of all worlds, as the start-up road and the world commands deliver
// them, with the results of folder worlds, packages, backups and undo. All written only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/defaults/preferences.hpp"

namespace vantarel::records {

// The two start-up notices about automatic backups, as message keys the interface translates.
inline constexpr std::string_view kBackupsUnavailableNotice = "startup.automaticBackupsUnavailable";
inline constexpr std::string_view kLegacyBackupCleanupNotice = "startup.legacyWorkspaceBackupCleanupRequired";

struct WorldIndexEntryDto {
    std::string id;
    std::string name;  // "Damaged world" when the stored name is unusable
    bool password_protected = false;
    bool loadable = false;
    // What tells worlds of one name apart; each left out when its stored value cannot be read.
    std::optional<std::int32_t> grid_width;
    std::optional<std::int32_t> grid_depth;
    std::optional<std::int64_t> created_at;  // milliseconds since the Unix epoch
    std::optional<std::int64_t> updated_at;
    friend bool operator==(const WorldIndexEntryDto&, const WorldIndexEntryDto&) = default;
};
VANTAREL_JSON_RECORD(WorldIndexEntryDto, field("id", &Self::id), field("name", &Self::name),
                     field("passwordProtected", &Self::password_protected), field("loadable", &Self::loadable),
                     field("gridWidth", &Self::grid_width).omit_when_none(),
                     field("gridDepth", &Self::grid_depth).omit_when_none(),
                     field("createdAt", &Self::created_at).omit_when_none(),
                     field("updatedAt", &Self::updated_at).omit_when_none());

struct StartupIndexDto {
    std::vector<WorldIndexEntryDto> worlds;
    PreferencesDto preferences;
    std::string last_opened_world_id;
    std::optional<std::string> backup_warning;
    std::optional<ManagedSyncConfigDto> managed_sync;
    std::optional<WorkspaceSyncStatusDto> workspace;
    std::string app_version;       // the program's (util/app_version.hpp), for About
    std::string app_version_date;  // the day of its commit, or empty
    friend bool operator==(const StartupIndexDto&, const StartupIndexDto&) = default;
};
VANTAREL_JSON_RECORD(StartupIndexDto, field("worlds", &Self::worlds), field("preferences", &Self::preferences),
                     field("lastOpenedWorldId", &Self::last_opened_world_id), field("appVersion", &Self::app_version),
                     field("appVersionDate", &Self::app_version_date),
                     field("backupWarning", &Self::backup_warning).omit_when_none(),
                     field("managedSync", &Self::managed_sync).omit_when_none(),
                     field("workspace", &Self::workspace).omit_when_none());

struct BootstrapDto {
    std::vector<WorldDto> rooms;
    WorldDto room;
    std::vector<BoxDto> boxes;  // by gridY, gridZ, gridX, creation (the producer orders them)
    FloorPlanDto floor_plan;
    PreferencesDto preferences;
    std::optional<ManagedSyncConfigDto> managed_sync;
    friend bool operator==(const BootstrapDto&, const BootstrapDto&) = default;
};
VANTAREL_JSON_RECORD(BootstrapDto, field("rooms", &Self::rooms), field("room", &Self::room),
                     field("boxes", &Self::boxes), field("floorPlan", &Self::floor_plan),
                     field("preferences", &Self::preferences),
                     field("managedSync", &Self::managed_sync).omit_when_none());

struct WorldStateDto {
    std::vector<WorldDto> rooms;
    PreferencesDto preferences;
    std::string active_room_id;
    std::optional<BootstrapDto> bootstrap;  // null while the active world is password protected
    std::optional<std::string> backup_warning;
    std::optional<ManagedSyncConfigDto> managed_sync;
    std::optional<WorkspaceSyncStatusDto> workspace;
    friend bool operator==(const WorldStateDto&, const WorldStateDto&) = default;
};
VANTAREL_JSON_RECORD(WorldStateDto, field("rooms", &Self::rooms), field("preferences", &Self::preferences),
                     field("activeRoomId", &Self::active_room_id), field("bootstrap", &Self::bootstrap),
                     field("backupWarning", &Self::backup_warning).omit_when_none(),
                     field("managedSync", &Self::managed_sync).omit_when_none(),
                     field("workspace", &Self::workspace).omit_when_none());

struct WorldSwitchDto {
    BootstrapDto bootstrap;
    WorkspaceSessionDto workspace_session;
};
VANTAREL_JSON_RECORD(WorldSwitchDto, field("bootstrap", &Self::bootstrap),
                     field("workspaceSession", &Self::workspace_session));

struct FolderWorldResultDto {
    WorldSwitchDto world;
    std::uint64_t interior_room_count = 0;
    std::uint64_t placed_object_count = 0;
    std::uint64_t collapsed_top_level_folder_count = 0;
    std::uint64_t skipped_item_count = 0;
};
VANTAREL_JSON_RECORD(FolderWorldResultDto, field("world", &Self::world),
                     field("interiorRoomCount", &Self::interior_room_count),
                     field("placedObjectCount", &Self::placed_object_count),
                     field("collapsedTopLevelFolderCount", &Self::collapsed_top_level_folder_count),
                     field("skippedItemCount", &Self::skipped_item_count));

struct PackageExportResultDto {
    std::string file_name;
    bool content_included = false;
    std::uint64_t source_count = 0;
    std::uint64_t file_count = 0;
    std::uint64_t directory_count = 0;
    std::uint64_t content_bytes = 0;
    std::vector<std::string> warnings;
    friend bool operator==(const PackageExportResultDto&, const PackageExportResultDto&) = default;
};
VANTAREL_JSON_RECORD(PackageExportResultDto, field("fileName", &Self::file_name),
                     field("contentIncluded", &Self::content_included), field("sourceCount", &Self::source_count),
                     field("fileCount", &Self::file_count), field("directoryCount", &Self::directory_count),
                     field("contentBytes", &Self::content_bytes), field("warnings", &Self::warnings));

struct PackageImportResultDto {
    BootstrapDto bootstrap;
    WorkspaceSessionDto workspace_session;
    std::uint64_t source_count = 0;
    std::uint64_t file_count = 0;
    std::uint64_t directory_count = 0;
    std::uint64_t content_bytes = 0;
    std::vector<std::string> warnings;
};
VANTAREL_JSON_RECORD(PackageImportResultDto, field("bootstrap", &Self::bootstrap),
                     field("workspaceSession", &Self::workspace_session), field("sourceCount", &Self::source_count),
                     field("fileCount", &Self::file_count), field("directoryCount", &Self::directory_count),
                     field("contentBytes", &Self::content_bytes), field("warnings", &Self::warnings));

struct WorldBackupDto {
    std::string id;
    std::string source_room_id;
    std::string source_name;
    std::int64_t created_at = 0;
    bool password_protected = false;
    // The backed-up world's size, and when the world it came from was created while that world exists:
    // what tells backups of worlds of one name apart.
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::optional<std::int64_t> source_created_at;
    friend bool operator==(const WorldBackupDto&, const WorldBackupDto&) = default;
};
VANTAREL_JSON_RECORD(WorldBackupDto, field("id", &Self::id), field("sourceRoomId", &Self::source_room_id),
                     field("sourceName", &Self::source_name), field("createdAt", &Self::created_at),
                     field("passwordProtected", &Self::password_protected), field("gridWidth", &Self::grid_width),
                     field("gridDepth", &Self::grid_depth),
                     field("sourceCreatedAt", &Self::source_created_at).omit_when_none());

struct UndoStatusDto {
    bool can_undo = false;
    std::optional<std::string> label;
    friend bool operator==(const UndoStatusDto&, const UndoStatusDto&) = default;
};
VANTAREL_JSON_RECORD(UndoStatusDto, field("canUndo", &Self::can_undo), field("label", &Self::label));

struct UndoResultDto {
    std::string label;
    WorldStateDto startup;
    // The names of deleted items the undo left in the trash: changed or gone there, or their place taken.
    std::vector<std::string> kept_in_trash;
    friend bool operator==(const UndoResultDto&, const UndoResultDto&) = default;
};
VANTAREL_JSON_RECORD(UndoResultDto, field("label", &Self::label), field("startup", &Self::startup),
                     field("keptInTrash", &Self::kept_in_trash));

// ---- The start-up index --------------------------------------------------------------------------------

inline constexpr std::string_view kDamagedWorldName = "Damaged world";

// One stored world as the index reads it: each column is either read (the value, possibly null) or
// could not be read at all.
template <class T>
struct StoredColumn {
    bool readable = true;
    std::optional<T> value;
};

struct StoredWorldMetadata {
    StoredColumn<std::string> id;
    StoredColumn<std::string> name;
    StoredColumn<std::string> password_salt;
    StoredColumn<std::string> password_hash;
    StoredColumn<std::int64_t> grid_width;
    StoredColumn<std::int64_t> grid_depth;
    StoredColumn<std::int64_t> created_at;
    StoredColumn<std::int64_t> updated_at;
};

// The index entry, or none when the identifier cannot be read (the caller logs that and goes on).
std::optional<WorldIndexEntryDto> world_index_entry(const StoredWorldMetadata& stored);

// The world-name rule: 1 to 80 characters once trimmed, no control character. Gives the trimmed name.
std::optional<std::string> checked_world_name(std::string_view name);

// Hyphenated, plain 32-digit, braced or "urn:uuid:" UUID text.
bool reads_as_uuid(std::string_view text);

}  // namespace vantarel::records
