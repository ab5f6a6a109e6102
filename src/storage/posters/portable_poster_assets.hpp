#pragma once
// The `poster_assets` rows that travel between devices: a portable asset as the publication reads it, and
// an incoming asset written from the workspace's store. Inside the caller's transaction; Database for a
// failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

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

}  // namespace vantarel::storage
