#pragma once
// What one database import of a package holds while it writes the new world, shared by the plan
// elements and the content steps. Lives only for the call, inside its transaction.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/package_import/world_package_database.hpp"

namespace vantarel::storage::package_import {

struct ImportContext {
    Connection& c;
    const records::world::WorldPackageManifest& manifest;
    const std::map<std::string, std::string>& poster_asset_bytes;
    PackageImportInputs& inputs;
    std::string world_id;
    std::int64_t now = 0;
    // Package key to the id of the row that stands for it.
    std::map<std::string, std::string, std::less<>> segments;
    std::map<std::string, std::string, std::less<>> sources;

    const records::world::WorldBlueprint& world() const { return manifest.world; }
    // One world_standard_identities row of this world.
    Result<void> identity(std::string_view kind, std::string_view entity_id, std::string_view key) const;
};

// The sources, objects (boxes and sources mounted on walls) and wall posters, in the package's order.
Result<void> import_sources(ImportContext& import);
Result<void> import_objects(ImportContext& import);
Result<void> import_wall_posters(ImportContext& import);

// A CHECK or FOREIGN KEY refusal of the row of package item `key` is DatabaseInvariant naming the item
// and `member`; any other failure is Database.
Result<void> refused_as_invariant(SqlResult<void> inserted, std::string_view key, std::string_view member);

}  // namespace vantarel::storage::package_import
