#pragma once
// The home of `poster_assets`: every read and write of a poster's artwork row. A poster has at most one
// asset, named by the poster's owner kind ("normal" / "source") and id. Everything runs on the caller's
// connection, inside its transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"
#include "storage/posters/poster_faces.hpp"

namespace vantarel::storage {

// The describing columns and the bytes of a poster_assets row.
struct PosterAssetColumns {
    std::string poster_owner;
    std::string poster_id;
    std::string mime_type;
    std::int64_t size_bytes = 0;
    std::vector<std::uint8_t> digest;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// None when there is no asset of that id in portable storage.
Result<std::optional<PosterAssetColumns>> read_portable_poster_asset(Connection& c, std::string_view asset_id);

// An asset row to write, under its own id.
struct IncomingPosterAsset {
    std::string_view id;
    std::string_view poster_owner;
    std::string_view poster_id;
    std::string_view mime_type;
    std::int64_t size_bytes = 0;
    std::span<const std::uint8_t> digest;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::span<const std::uint8_t> bytes;
};

// Inserts the asset, or replaces every column of the row of its id but its creation time; stamped now.
Result<void> upsert_incoming_poster_asset(Connection& c, const IncomingPosterAsset& asset);

// Inserts a new asset, created and updated at `now`, in the schema's default storage scope.
Result<void> insert_poster_asset(Connection& c, const IncomingPosterAsset& asset, std::int64_t now);

// Gives the poster `asset` as its artwork in `storage_scope`: a new row, or the poster's row replaced
// (its id too) but its creation time.
Result<void> replace_poster_artwork_row(Connection& c, const IncomingPosterAsset& asset, std::string_view storage_scope,
                                        std::int64_t now);

// Deletes the poster's asset; whether there was one.
Result<bool> remove_poster_asset(Connection& c, PosterOwner owner, std::string_view poster_id);

// Whether the poster has artwork.
Result<bool> poster_has_artwork(Connection& c, PosterOwner owner, std::string_view poster_id);

// The artwork of the poster with that id, of either owner kind; none without one. CorruptData for a row
// without its type or bytes.
struct PosterArtworkImage {
    std::string mime_type;
    std::vector<std::uint8_t> bytes;
};
Result<std::optional<PosterArtworkImage>> read_poster_artwork_image(Connection& c, std::string_view poster_id);

// The bytes of the artwork of every poster anchored in world `room_id` but the one named.
Result<std::int64_t> world_artwork_bytes_besides(Connection& c, std::string_view room_id, PosterOwner owner,
                                                 std::string_view poster_id);

// Copies the artwork of the copied world's posters to the new world under the copied ids, stamped with
// the copy's time: that of every ordinary poster, and of the mounted sources whose folder source is
// portable.
Result<void> copy_world_poster_assets(Connection& c, const WorldRowsCopy& copy);

}  // namespace vantarel::storage
