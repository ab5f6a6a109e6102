/*
 * Two plain records of flags and scheme names, each followed by the declaration that ties its
 * members to their JSON names. The readers and writers work from those declarations, so a member
 * missing there would be neither read nor written.
 */
#pragma once
// What a package's world asks for, and how its content must be treated. Declarations only: reading them
// grants nothing, and every combination of values reads; the package validation judges them.

#include <string>
#include <vector>

#include "json/codec.hpp"

namespace vantarel::records::package {

struct WorldPermissionsBlueprint {
    bool local_persistence = false;
    bool local_file_access = false;
    bool native_program_launch = false;
    bool terminal_commands = false;
    bool arbitrary_javascript = false;
    bool world_navigation = false;

    friend bool operator==(const WorldPermissionsBlueprint&, const WorldPermissionsBlueprint&) = default;
};

// Renaming a field changes the canonical bytes and any digest over them; reordering fields changes
// only the layouts that keep declared order.
VANTAREL_JSON_RECORD(WorldPermissionsBlueprint, field("localPersistence", &Self::local_persistence),
                     field("localFileAccess", &Self::local_file_access),
                     field("nativeProgramLaunch", &Self::native_program_launch),
                     field("terminalCommands", &Self::terminal_commands),
                     field("arbitraryJavascript", &Self::arbitrary_javascript),
                     field("worldNavigation", &Self::world_navigation));

// Every flag starts false, web_sandbox_required included, so a default-built record states no
// sandbox requirement.
struct WorldSafetyBlueprint {
    bool web_sandbox_required = false;
    bool active_content_allowed = false;
    // Order and duplicates are kept, and both count in equality and in the written array.
    std::vector<std::string> asset_uri_schemes;
    bool native_capabilities_from_manifest = false;

    friend bool operator==(const WorldSafetyBlueprint&, const WorldSafetyBlueprint&) = default;
};

VANTAREL_JSON_RECORD(WorldSafetyBlueprint, field("webSandboxRequired", &Self::web_sandbox_required),
                     field("activeContentAllowed", &Self::active_content_allowed),
                     field("assetUriSchemes", &Self::asset_uri_schemes),
                     field("nativeCapabilitiesFromManifest", &Self::native_capabilities_from_manifest));

}  // namespace vantarel::records::package
