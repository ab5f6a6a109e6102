/*
 * Fills in what a new world keeps from its package, using the connection the caller passes in. The
 * functions check the manifest and the carried bytes before they insert, and they neither open nor
 * commit a transaction, so the caller decides whether a failure undoes earlier rows. The poster
 * import hands back the new asset id, which the caller needs to record the asset's package key.
 */
#include "storage/package_import/imported_world_standard.hpp"

#include <limits>
#include <vector>

#include "json/codec.hpp"
#include "rules/image_header.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/posters.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/hex.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

std::string world_link_target(const records::package::WorldDeepLinkBlueprint& target) {
    if (target.canonical_url) return *target.canonical_url;
    return "urn:uuid:" + target.world_id;
}

Result<void> import_world_standard_metadata(Connection& c, std::string_view world_id,
                                            const records::world::WorldPackageManifest& manifest, std::int64_t now) {
    if (!manifest.metadata) return fail(ErrorKind::InvalidWorldPackage);
    const auto& metadata = *manifest.metadata;
    // An absent derivedFrom or integrity block stays an empty optional, so the row can tell "not
    // given" from a given value.
    std::optional<std::string> derived_from;
    if (metadata.derived_from) derived_from = json::to_compact(*metadata.derived_from);
    std::optional<std::string> digest;
    if (manifest.integrity) digest = manifest.integrity->root_digest;
    // The revision is unsigned here but signed in the row. Clamping before the cast keeps a huge
    // value from turning negative: 9223372036854775808 is stored as 9223372036854775807.
    constexpr auto kMaxRevision = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t revision = manifest.world.revision.value_or(1);
    WorldStandardMetadataRow row{metadata.canonical_url, std::move(derived_from), std::move(digest),
                                 static_cast<std::int64_t>(std::min(revision, kMaxRevision))};
    return write_world_standard_metadata(c, world_id, row, now, ExistingStandardRow::Refuse);
}

Result<std::optional<std::string>> import_poster_assets(Connection& c, PosterOwner owner, std::string_view poster_id,
                                                        const records::world::PosterPresentationBlueprint& presentation,
                                                        const records::world::WorldBlueprint& world,
                                                        const std::map<std::string, std::string>& asset_bytes,
                                                        std::int64_t now) {
    // No artwork is a success with an empty optional; callers then skip the asset's identity row.
    if (!presentation.asset_key) return std::optional<std::string>();
    const records::world::PosterAssetBlueprint* declared = nullptr;
    // The first declaration with the key wins. A missing list leaves `declared` null and is
    // refused like an unknown key.
    if (world.poster_assets)
        for (const auto& asset : *world.poster_assets)
            if (asset.key == *presentation.asset_key) {
                declared = &asset;
                break;
            }
    if (!declared) return fail(ErrorKind::InvalidWorldPackage);
    const auto carried = asset_bytes.find(*presentation.asset_key);
    if (carried == asset_bytes.end()) return fail(ErrorKind::InvalidWorldPackage);
    auto image = rules::sniff_image_header(std::vector<std::uint8_t>(carried->second.begin(), carried->second.end()));
    if (!image) return fail(ErrorKind::InvalidWorldPackage);
    // Type, size, dimensions and digest are measured from the bytes themselves. The digest is
    // compared as lowercase hex text, so an uppercase declaration would not match.
    if (image->mime_type != declared->mime_type || image->bytes.size() != declared->size_bytes ||
        image->width != declared->width_pixels || image->height != declared->height_pixels ||
        util::hex_lower(util::ByteView(image->digest)) != declared->sha256)
        return fail(ErrorKind::InvalidWorldPackage);
    const std::string id = util::Uuid::new_v7().to_string();
    IncomingPosterAsset asset;
    asset.id = id;
    asset.poster_owner = poster_owner_text(owner);
    asset.poster_id = poster_id;
    asset.mime_type = image->mime_type;
    asset.size_bytes = static_cast<std::int64_t>(image->bytes.size());
    // This span points into `image`, which must stay alive until the insert below is done.
    asset.digest = std::span<const std::uint8_t>(image->digest.data(), image->digest.size());
    asset.width = static_cast<std::int64_t>(image->width);
    asset.height = static_cast<std::int64_t>(image->height);
    asset.bytes = image->bytes;
    VANTAREL_TRY(insert_poster_asset(c, asset, now));
    return std::optional<std::string>(id);
}

}  // namespace vantarel::storage
