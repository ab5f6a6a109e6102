#pragma once
// A validated world package written into the database as a new world: its rooms row, standard identity
// and metadata, plan elements, sources, objects and wall posters with their faces, artwork, identities
// and world links, in one "BEGIN IMMEDIATE" transaction. No identifier of the package is reused; its keys
// live on as standard identities. Either the whole world is written or none of it. Activating the world
// is the caller's next step.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "records/world/manifest.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// An included source's copy and the managed-path gate's answer on it (inside the managed root, reached
// through no link), read from the disk before the transaction and answered at the source's step.
struct IncludedCopy {
    std::filesystem::path path;
    Result<void> inside_managed_root;
};

// What the package's reader worked out before the transaction. The surface checks and the content map
// are kept as results: their failures are answered at the step that needs them, so that an earlier
// step's failure still wins.
struct PackageImportInputs {
    // The wall-media settings of mounted videos by object key.
    std::map<std::string, records::WallPosterVideoSettings> videos;
    Result<records::CeilingStyle> ceiling_style = records::CeilingStyle::Smooth;
    Result<records::FloorMaterial> floor_material = records::FloorMaterial::Solid;
    // Where each included source's copy lies in the imported world folder, by source key.
    Result<std::map<std::string, IncludedCopy>> content = std::map<std::string, IncludedCopy>();
    std::optional<std::filesystem::path> managed_root;
    // The active portable workspace: a source inside it takes the identity every device derives.
    std::optional<std::string> portable_workspace_id;
};

// The new world's id. InvalidWorldName, InvalidWorldPackage, ManagedRootRequired, DatabaseInvariant
// ("object {key}, field {member}") for a door or poster the schema refuses, the locator and managed-path
// checks' failures for an included copy, StorageDatabase for the begin or the commit, Database otherwise.
Result<std::string> import_world_package_database(DatabasePool& pool,
                                                  const records::world::WorldPackageManifest& manifest,
                                                  const std::map<std::string, std::string>& poster_asset_bytes,
                                                  PackageImportInputs inputs, std::string_view correlation_id);

// The number of stored worlds.
Result<std::int64_t> count_worlds(DatabasePool& pool);

// The name an imported world is stored under: the package's name followed by " (imported)", or by
// " (imported 2)" and so on while a world of that name exists, cut to fit 80 characters.
Result<std::string> choose_imported_world_name(Connection& c, std::string_view package_name);

}  // namespace vantarel::storage
