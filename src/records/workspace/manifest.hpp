#pragma once
// The workspace-level documents: `workspace.json` (what a workspace folder is), the device-local
// `workspace-registry.json` (which folders this installation knows) and the migration marker `v157.json`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "records/workspace/document.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kWorkspaceManifestFormat = "vantarel.workspace";
inline constexpr std::string_view kWorkspaceRegistryFormat = "vantarel.local-workspace-registry";
inline constexpr std::string_view kV157MigrationMarkerFormat = "vantarel.workspace-migration-v157";

struct WorkspaceManifest {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::string created_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    std::uint32_t minimum_reader_version = 0;

    friend bool operator==(const WorkspaceManifest&, const WorkspaceManifest&) = default;
};

VANTAREL_JSON_RECORD(WorkspaceManifest, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("workspaceId", &Self::workspace_id), field("createdAt", &Self::created_at),
                     field("minimumReaderVersion", &Self::minimum_reader_version));

struct RegisteredWorkspace {
    std::string workspace_id;
    std::string platform;         // the platform whose path bytes root_native_hex holds
    std::string root_native_hex;  // lower-case hexadecimal of the folder's native path bytes
    std::string provider;
    std::string display_name;

    friend bool operator==(const RegisteredWorkspace&, const RegisteredWorkspace&) = default;
};

VANTAREL_JSON_RECORD(RegisteredWorkspace, field("workspaceId", &Self::workspace_id), field("platform", &Self::platform),
                     field("rootNativeHex", &Self::root_native_hex), field("provider", &Self::provider),
                     field("displayName", &Self::display_name));

struct WorkspaceRegistry {
    std::string format;
    std::uint32_t format_version = 0;
    std::string active_workspace_id;
    std::vector<RegisteredWorkspace> workspaces;

    friend bool operator==(const WorkspaceRegistry&, const WorkspaceRegistry&) = default;
};

VANTAREL_JSON_RECORD(WorkspaceRegistry, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("activeWorkspaceId", &Self::active_workspace_id), field("workspaces", &Self::workspaces));

struct V157MigrationMarker {
    std::string format;
    std::uint32_t format_version = 0;
    std::string workspace_id;
    std::uint32_t database_schema_version = 0;

    friend bool operator==(const V157MigrationMarker&, const V157MigrationMarker&) = default;
};

VANTAREL_JSON_RECORD(V157MigrationMarker, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("workspaceId", &Self::workspace_id),
                     field("databaseSchemaVersion", &Self::database_schema_version));

// ---- Native workspace roots in the registry ----------------------------------------------------------
// The registry is local to this installation, so it holds the root as this platform's raw path bytes.

inline constexpr std::string_view kRunningPlatform = "linux";
inline constexpr std::size_t kMaxRootNativeHexLength = 65536;

// Lower-case hexadecimal of the raw path bytes.
std::string encode_native_root(std::string_view path_bytes);

}  // namespace vantarel::records::workspace
