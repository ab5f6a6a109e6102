#include "storage/sync_state/entity_extension_rows.hpp"

#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

Result<std::optional<std::string>> first_text(Statement& statement) {
    if (!VANTAREL_TRY(step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

std::optional<std::string> optional_text(const Statement& row, int column) {
    if (row.column_is_null(column)) return std::nullopt;
    return row.column_text(column);
}

}  // namespace

Result<Statement*> EntityExtensionReader::statement(std::optional<Statement>& slot, std::string_view sql) {
    if (!slot) slot.emplace(VANTAREL_TRY(prepare(connection_, sql)));
    // Ready for this use: the last row read, bindings cleared.
    (void)slot->reset();
    return &*slot;
}

Result<std::vector<SynchronisedPosterFace>> EntityExtensionReader::poster_faces(std::string_view owner,
                                                                                std::string_view poster_id) {
    Statement* faces = VANTAREL_TRY(
        statement(faces_,
                  "SELECT segment_id, side, ordinal FROM wall_poster_faces WHERE poster_owner = ?1 AND poster_id = ?2 "
                  "ORDER BY ordinal"));
    faces->bind(1, owner).bind(2, poster_id);
    std::vector<SynchronisedPosterFace> out;
    while (VANTAREL_TRY(step(*faces)))
        out.push_back({faces->column_text(0), faces->column_text(1), faces->column_int64(2)});
    return out;
}

Result<std::optional<std::string>> EntityExtensionReader::world_uri(std::string_view entity_kind,
                                                                    std::string_view entity_id) {
    Statement* link = VANTAREL_TRY(statement(
        link_,
        "SELECT target_uri FROM world_standard_links WHERE entity_kind = ?1 AND entity_id = ?2 AND link_kind = 'world_uri'"));
    link->bind(1, entity_kind).bind(2, entity_id);
    return first_text(*link);
}

Result<std::optional<std::string>> EntityExtensionReader::standard_id(std::string_view identity_kind,
                                                                      std::string_view entity_id) {
    Statement* identity = VANTAREL_TRY(statement(
        identity_, "SELECT standard_id FROM world_standard_identities WHERE entity_kind = ?1 AND entity_id = ?2"));
    identity->bind(1, identity_kind).bind(2, entity_id);
    return first_text(*identity);
}

Result<std::optional<WorldStandardMetadataRow>> EntityExtensionReader::world_metadata(std::string_view world_id) {
    Statement* metadata = VANTAREL_TRY(statement(metadata_,
                                                 "SELECT canonical_url, derived_from_json, imported_snapshot_digest, "
                                                 "imported_revision FROM world_standard_metadata WHERE world_id = ?1"));
    metadata->bind(1, world_id);
    if (!VANTAREL_TRY(step(*metadata))) return std::optional<WorldStandardMetadataRow>();
    return std::optional<WorldStandardMetadataRow>(
        WorldStandardMetadataRow{optional_text(*metadata, 0), optional_text(*metadata, 1), optional_text(*metadata, 2),
                                 metadata->column_int64(3)});
}

Result<std::optional<std::string>> find_segment_room(Connection& c, std::string_view segment_id) {
    Statement statement = VANTAREL_TRY(prepare(c, "SELECT room_id FROM plan_segments WHERE id = ?"));
    statement.bind(1, segment_id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

Result<void> replace_synchronised_poster_faces(Connection& c, std::string_view owner, std::string_view poster_id,
                                               std::span<const SynchronisedPosterFace> faces) {
    Statement clear =
        VANTAREL_TRY(prepare(c, "DELETE FROM wall_poster_faces WHERE poster_owner = ? AND poster_id = ?"));
    clear.bind(1, owner).bind(2, poster_id);
    VANTAREL_TRY(run(clear));
    for (const SynchronisedPosterFace& face : faces) {
        Statement insert = VANTAREL_TRY(prepare(
            c,
            "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES (?, ?, ?, ?, ?)"));
        insert.bind(1, owner).bind(2, poster_id).bind(3, face.segment_id).bind(4, face.side).bind(5, face.ordinal);
        VANTAREL_TRY(run(insert));
    }
    return {};
}

Result<void> upsert_world_uri_link(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                   std::string_view entity_id, std::string_view target_uri) {
    Statement link = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)\n"
                "    VALUES (?, ?, ?, 'world_uri', ?)\n"
                "ON CONFLICT(entity_kind, entity_id, link_kind) DO UPDATE SET\n"
                "    world_id = excluded.world_id, target_uri = excluded.target_uri"));
    link.bind(1, world_id).bind(2, entity_kind).bind(3, entity_id).bind(4, target_uri);
    return run(link);
}

Result<void> upsert_world_standard_identity(Connection& c, std::string_view world_id, std::string_view identity_kind,
                                            std::string_view entity_id, std::string_view standard_id) {
    Statement identity =
        VANTAREL_TRY(prepare(c,
                             "INSERT INTO world_standard_identities (world_id, entity_kind, entity_id, standard_id)\n"
                             "    VALUES (?, ?, ?, ?)\n"
                             "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
                             "    world_id = excluded.world_id, standard_id = excluded.standard_id"));
    identity.bind(1, world_id).bind(2, identity_kind).bind(3, entity_id).bind(4, standard_id);
    return run(identity);
}

Result<void> upsert_world_standard_metadata(Connection& c, std::string_view world_id,
                                            const WorldStandardMetadataRow& row, std::int64_t now) {
    Statement write = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO world_standard_metadata (world_id, canonical_url, derived_from_json,\n"
                "    imported_snapshot_digest, imported_revision, created_at, updated_at)\n"
                "    VALUES (?, ?, ?, ?, ?, ?, ?)\n"
                "ON CONFLICT(world_id) DO UPDATE SET\n"
                "    canonical_url = excluded.canonical_url, derived_from_json = excluded.derived_from_json,\n"
                "    imported_snapshot_digest = excluded.imported_snapshot_digest,\n"
                "    imported_revision = excluded.imported_revision, updated_at = excluded.updated_at"));
    write.bind(1, world_id);
    bind_optional(write, 2, row.canonical_url);
    bind_optional(write, 3, row.derived_from_json);
    bind_optional(write, 4, row.imported_snapshot_digest);
    write.bind(5, row.imported_revision).bind(6, now).bind(7, now);
    return run(write);
}

}  // namespace vantarel::storage
