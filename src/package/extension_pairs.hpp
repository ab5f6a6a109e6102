#pragma once
// Presentation details that travel as passive manifest extensions, each announced by an optional
// feature: a reader that knows them must find both the feature and the extension, or neither.

#include <map>
#include <string>

#include "error/result.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

// The wall-media videos by object key; empty when neither "wall-source-media" nor the extension is declared.
Result<std::map<std::string, records::WallPosterVideoSettings>> validate_wall_media_extension(
    const records::world::WorldPackageManifest& manifest);

// The floor material; "solid" when neither "floor-material" nor the extension is declared.
Result<records::world::FloorMaterial> validate_floor_material_extension(
    const records::world::WorldPackageManifest& manifest);

// The ceiling style; "smooth" when neither "ceiling-style" nor the extension is declared.
Result<records::world::CeilingStyle> validate_ceiling_style_extension(
    const records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
