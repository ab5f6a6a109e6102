#pragma once
// The rows of other tables that travel with a synchronised entity: a poster's face rows, the world link
// of a segment or poster, an entity's world-standard identity and a world's standard metadata, as the
// synchronisation reads and writes them. Inside the caller's transaction; Database for a failing
// statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// One `wall_poster_faces` row of a poster, as it travels.
struct SynchronisedPosterFace {
    std::string segment_id;
    std::string side;
    std::int64_t ordinal = 0;
};

// A world's `world_standard_metadata` row; `derived_from_json` is the compact JSON text.
struct WorldStandardMetadataRow {
    std::optional<std::string> canonical_url;
    std::optional<std::string> derived_from_json;
    std::optional<std::string> imported_snapshot_digest;
    std::int64_t imported_revision = 0;
};

// Reads the rows of many entities on one connection, each statement prepared once.
class EntityExtensionReader {
public:
    explicit EntityExtensionReader(Connection& connection) : connection_(connection) {}
    // By ordinal. `owner` is "normal" or "source".
    Result<std::vector<SynchronisedPosterFace>> poster_faces(std::string_view owner, std::string_view poster_id);
    // The "world_uri" link of the entity.
    Result<std::optional<std::string>> world_uri(std::string_view entity_kind, std::string_view entity_id);
    Result<std::optional<std::string>> standard_id(std::string_view identity_kind, std::string_view entity_id);
    Result<std::optional<WorldStandardMetadataRow>> world_metadata(std::string_view world_id);

private:
    Result<Statement*> statement(std::optional<Statement>& slot, std::string_view sql);

    Connection& connection_;
    std::optional<Statement> faces_, link_, identity_, metadata_;
};

// The room of the plan segment, none when it is not here.
Result<std::optional<std::string>> find_segment_room(Connection& c, std::string_view segment_id);

// Replaces the poster's face rows by `faces`, ordinals as given.
Result<void> replace_synchronised_poster_faces(Connection& c, std::string_view owner, std::string_view poster_id,
                                               std::span<const SynchronisedPosterFace> faces);

// Inserts or replaces the entity's "world_uri" link.
Result<void> upsert_world_uri_link(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                   std::string_view entity_id, std::string_view target_uri);

// Inserts or replaces the entity's world-standard identity.
Result<void> upsert_world_standard_identity(Connection& c, std::string_view world_id, std::string_view identity_kind,
                                            std::string_view entity_id, std::string_view standard_id);

// Inserts or replaces the world's standard metadata; a new row is created now.
Result<void> upsert_world_standard_metadata(Connection& c, std::string_view world_id,
                                            const WorldStandardMetadataRow& row, std::int64_t now);

}  // namespace vantarel::storage
