#pragma once
// The world-standard tables: each entity's standard identity (`world_standard_identities`), the
// "world_uri" link of a segment or wall poster (`world_standard_links`) and a world's standard metadata
// (`world_standard_metadata`). The package import writes them for a new world, the synchronisation
// replaces them as other devices' changes arrive, the export and the synchronisation read them. Inside
// the caller's transaction unless a pool is given; Database for a failing statement.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "rules/package_keys.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

// The "world_uri" link of the segment or wall poster whose kind is `kind` and whose id is the SQL
// expression `id`, as the column `world_uri` of a select of that entity's own rows.
#define VANTAREL_WORLD_URI_COLUMN(kind, id)                                                        \
    "(SELECT links.target_uri FROM world_standard_links AS links WHERE links.entity_kind = '" kind \
    "' AND links.entity_id = " id " AND links.link_kind = 'world_uri') AS world_uri"

namespace vantarel::storage {

// What a write does with a row already there under the same key: the import makes new rows only, so a
// taken key is its Database failure; the synchronisation replaces the row.
enum class ExistingStandardRow { Refuse, Replace };

Result<void> write_world_standard_identity(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                           std::string_view entity_id, std::string_view standard_id,
                                           ExistingStandardRow existing);

// The entity's "world_uri" link.
Result<void> write_world_uri_link(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view target_uri,
                                  ExistingStandardRow existing);

// A world's `world_standard_metadata` row; `derived_from_json` is the compact JSON text.
struct WorldStandardMetadataRow {
    std::optional<std::string> canonical_url;
    std::optional<std::string> derived_from_json;
    std::optional<std::string> imported_snapshot_digest;
    std::int64_t imported_revision = 1;  // the schema's default
};

// A new row is created `now`; a replaced row keeps its creation time.
Result<void> write_world_standard_metadata(Connection& c, std::string_view world_id,
                                           const WorldStandardMetadataRow& row, std::int64_t now,
                                           ExistingStandardRow existing);

// The entity's links of every kind, and its standard identity.
Result<void> remove_entity_world_links(Connection& c, std::string_view entity_kind, std::string_view entity_id);
Result<void> remove_entity_standard_identity(Connection& c, std::string_view identity_kind, std::string_view entity_id);

// Copies the links of the copied world's segments and wall posters to their copies in the new world,
// named as the world copy names them.
Result<void> copy_world_standard_links(Connection& c, const WorldRowsCopy& copy);

// The world a reference names: the world whose "world" identity is `reference`, else the world with that
// id; none when neither is here.
Result<std::optional<std::string>> find_world_by_reference(Connection& c, std::string_view reference);

// Reads the rows of many entities on one connection, each statement prepared once. (An entity's
// standard id comes with its own row: EntityRowSelect.)
class WorldStandardReader {
public:
    explicit WorldStandardReader(Connection& connection) : connection_(connection) {}
    Result<std::optional<std::string>> world_uri(std::string_view entity_kind, std::string_view entity_id);
    Result<std::optional<WorldStandardMetadataRow>> world_metadata(std::string_view world_id);

private:
    Connection& connection_;
    std::optional<Statement> link_, metadata_;
};

// (entity kind, entity id) → standard id of the world's own identity rows; a later row wins.
Result<rules::PackageKeyMap> read_identity_rows(DatabasePool& pool, std::string_view room_id);
// Room id → standard id of every world's "world" identity row.
Result<std::map<std::string, std::string>> read_world_identity_rows(DatabasePool& pool);
// (entity kind, entity id) → target URI of the world's "world_uri" links.
Result<rules::PackageKeyMap> read_world_link_rows(DatabasePool& pool, std::string_view room_id);
// The world's metadata row; the schema's defaults (no texts, revision 1) without one.
Result<WorldStandardMetadataRow> read_world_standard_metadata(DatabasePool& pool, std::string_view room_id);

}  // namespace vantarel::storage
