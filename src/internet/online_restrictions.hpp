#pragma once
// The world of a published package as a visitor sees it online: door locks without answers are dropped,
// portals into the publisher's own worlds lead nowhere, program, terminal and website posters only show,
// storage containers must stand where they fit, and a return portal box is always placed on the free
// cell nearest the entry. Pure: nothing is read from disk or the network.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "records/commands/media_records.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::internet {

inline constexpr std::string_view kReturnPortalName = "Return portal";
inline constexpr std::string_view kReturnPortalColor = "#7C3AED";
inline constexpr std::string_view kNoReturnPortalCell =
    "the internet world has no safe free position for its required return portal";
inline constexpr std::string_view kDoorLockWarning =
    "Door locks are inactive online because exported packages contain no answers.";
inline constexpr std::string_view kLocalPortalWarning =
    "Local cross-world portal names are inactive in an internet session.";
inline constexpr std::string_view kDisplayOnlyPosterWarning =
    "Website, terminal, and native-program posters are display-only online.";

// A stored poster asset: its session entry and the address the media scheme serves it at.
struct PosterAssetEntry {
    std::string entry_id;
    std::string media_url;
};
using PosterAssetTable = std::unordered_map<std::string, PosterAssetEntry>;
// Object key → the box identifier it gets in the session (the key itself).
using ObjectIdTable = std::unordered_map<std::string, std::string>;

// The session record of `manifest`'s world. `spatialChunks` and `loadedChunkIds` are left empty for
// the caller. Failures: a ceiling or floor declaration that disagrees with its extension (its own
// detail), InvalidWorldPackage for objects without identifier, source or segment, InvalidCabinetPlacement
// for a container that does not fit, and the return-portal detail when no cell is free.
Result<records::InternetWorldSessionDto> apply_online_restrictions(const records::world::WorldPackageManifest& manifest,
                                                                   std::string session_id, std::string source_url,
                                                                   const ObjectIdTable& object_ids,
                                                                   std::vector<records::InternetSourceDto> sources,
                                                                   const PosterAssetTable& poster_assets);

// Each object of the world mapped to itself.
ObjectIdTable object_ids_of(const records::world::WorldBlueprint& world);

}  // namespace vantarel::internet
