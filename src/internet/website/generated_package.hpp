#pragma once
// The world package of a generated website room: its manifest (format version 5, the room's plan
// entities and spatial chunks, a fixed read-only envelope, both integrity digests), checked by the same
// rules that guard imported packages, and the page pictures that travel with it, each stored once under
// its digest.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "internet/website/website_room.hpp"
#include "package/export/package_documents.hpp"
#include "records/commands/media_records.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::internet::website {

inline constexpr std::uint64_t kMaxPosterAssetBytes = 67'108'864;
inline constexpr std::string_view kGeneratedDescription =
    "Generated from one inert public page by Vantarel's temporary website-room fallback. Remote media is "
    "intentionally omitted from this standalone source snapshot.";
inline constexpr std::string_view kGeneratedDescriptionWithImages =
    "Generated from one inert public page by Vantarel's temporary website-room fallback. Validated page "
    "imagery is included for offline use.";

// The manifest of the room in `state` (read only) for the page at `page_address`.
Result<records::world::WorldPackageManifest> build_generated_world_manifest(
    const records::InternetWorldSessionDto& state, std::string_view page_address);

// A page picture accepted into the package, under the asset identifier of the medium it came from.
struct AcceptedPosterAsset {
    std::string asset_id;
    package::PosterAssetPayload payload;  // its archive path is its uri
};

// The pictures of the room's posters that can go into the package, in poster order: each distinct
// image once, within 64 MiB together. Unusable pictures are left out without a failure.
std::vector<AcceptedPosterAsset> prepare_poster_assets(const std::vector<records::WallPosterDto>& posters,
                                                       const std::map<std::string, WebsiteAsset>& assets);

// Gives the manifest the pictures: the description that says so, each poster's asset key and image
// text, and the declarations of the assets.
void complete_with_poster_assets(records::world::WorldPackageManifest& manifest,
                                 const std::vector<records::WallPosterDto>& posters,
                                 const std::vector<AcceptedPosterAsset>& accepted);

}  // namespace vantarel::internet::website
