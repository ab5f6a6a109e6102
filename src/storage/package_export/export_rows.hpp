#pragma once
// What a world export reads besides the world view and the world-standard rows: the world's name, one
// poster artwork at a time, and the portable sources its boxes and wall-mounted sources show. Every read is a statement
// of its own outside any transaction, so an export never holds the write gate.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "rules/package_keys.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::storage {

// The stored name of the world; none when there is no such world.
Result<std::optional<std::string>> read_export_world_name(DatabasePool& pool, std::string_view room_id);

// The columns are left empty for an asset of a local world.
struct StoredPosterAsset : PosterAssetColumns {
    std::string id;
    std::string storage_scope;  // "portable" or "local_world"
};
// The poster_assets row with that id; none when there is none.
Result<std::optional<StoredPosterAsset>> read_export_poster_asset(DatabasePool& pool, std::string_view asset_id);

struct PortableSourceRow {
    std::string object_id;  // the box id, also for a source mounted on a wall
    std::string source_id;
    std::string display_name;
    records::SourceKind source_kind = records::SourceKind::Directory;
};
// The room's boxes, then its wall-mounted sources, whose source is portable; a later row for the same
// object wins. CorruptData for a source kind other than "directory" or "file".
Result<std::map<std::string, PortableSourceRow>> read_portable_source_rows(DatabasePool& pool,
                                                                           std::string_view room_id);

}  // namespace vantarel::storage
