#include "portable/sync/entity_payload_applier.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "json/writer.hpp"
#include "portable/canonical_text.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/payload_members.hpp"
#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::Statement;
using std::string_view_literals::operator""sv;

constexpr std::size_t kMaxPosterFaces = 8;

Unexpected<CoreError> invalid() { return fail(ErrorKind::InvalidWorkspaceMetadata); }

bool is_extension_member(std::string_view name) {
    return name == "faces" || name == "worldUri" || name == "standardId" || name == "worldStandardMetadata";
}

Result<std::string> canonical_text(const json::Value& value) {
    auto text = json::to_canonical(value);
    if (!text) return invalid();
    return std::move(text).value();
}

// The world a poster belongs to: the room of its segment, which must be here already.
Result<std::string> room_of_segment(storage::Connection& connection, std::string_view segment_id) {
    Statement statement = VANTAREL_TRY(storage::prepare(connection, "SELECT room_id FROM plan_segments WHERE id = ?"));
    statement.bind(1, segment_id);
    if (!VANTAREL_TRY(storage::step(statement))) return fail(ErrorKind::PortableWorkspaceDependencyPending);
    return statement.column_text(0);
}

Result<void> upsert_row(storage::Connection& connection, std::string_view table,
                        const std::vector<std::string>& present, const std::string& payload_text, std::int64_t now) {
    // Every identifier here is a column of the live table that the payload's members were matched
    // against; no text of the payload itself enters the statement.
    std::string columns;
    std::string values;
    std::string updates;
    for (const std::string& column : present) {
        columns += quoted_identifier(column) + ", ";
        values += "json_extract(?1, '$." + column + "'), ";
        if (column != "id") updates += quoted_identifier(column) + " = excluded." + quoted_identifier(column) + ", ";
    }
    std::string text = "INSERT INTO " + quoted_identifier(table) + " (" + columns +
                       "revision, created_at, updated_at) SELECT " + values +
                       "1, ?2, ?2\nON CONFLICT(id) DO UPDATE SET " + updates +
                       "revision = " + quoted_identifier(table) + ".revision + 1, updated_at = excluded.updated_at";
    Statement statement = VANTAREL_TRY(storage::prepare(connection, text));
    statement.bind(1, payload_text).bind(2, now);
    return storage::run(statement);
}

Result<void> write_faces(storage::Connection& connection, std::string_view owner, std::string_view poster_id,
                         const json::Value& faces) {
    if (!faces.is_array()) return invalid();
    if (faces.size() > kMaxPosterFaces) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    Statement clear = VANTAREL_TRY(
        storage::prepare(connection, "DELETE FROM wall_poster_faces WHERE poster_owner = ? AND poster_id = ?"));
    clear.bind(1, owner).bind(2, poster_id);
    VANTAREL_TRY(storage::run(clear));
    for (const json::Value& face : faces.as_array()) {
        if (!face.is_object()) return invalid();
        const std::string_view segment = VANTAREL_TRY(require_string_member(face, "segmentId"));
        const std::string_view side = VANTAREL_TRY(require_string_member(face, "side"));
        const std::int64_t ordinal = VANTAREL_TRY(require_integer_member(face, "ordinal"));
        Statement insert = VANTAREL_TRY(storage::prepare(
            connection,
            "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES (?, ?, ?, ?, ?)"));
        insert.bind(1, owner).bind(2, poster_id).bind(3, segment).bind(4, side).bind(5, ordinal);
        VANTAREL_TRY(storage::run(insert));
    }
    return {};
}

}  // namespace

Result<void> apply_entity_payload(storage::Connection& connection, std::string_view kind, std::string_view entity_id,
                                  const json::Value& incoming) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return invalid();
    const std::vector<std::string> columns = VANTAREL_TRY(portable_table_columns(connection, kind, info->table));
    if (!incoming.is_object()) return invalid();

    json::Document doc;
    json::Value payload = doc.import(incoming);
    if (kind == "room") {
        // Devices that predate these two columns send neither.
        if (payload.find("ceiling_style") == nullptr)
            payload = with_member(doc, payload, "ceiling_style", string_in(doc, "smooth"));
        if (payload.find("floor_material") == nullptr)
            payload = with_member(doc, payload, "floor_material", string_in(doc, "solid"));
    }
    for (const json::Member& m : payload.as_object()) {
        const bool column = std::find(columns.begin(), columns.end(), m.name) != columns.end();
        if (!column && !is_extension_member(m.name)) return invalid();
    }
    VANTAREL_TRY(validate_entity_payload_shape(kind, payload));

    const json::Value* standard = payload.find("standardId");
    if (standard != nullptr) {
        if (!standard->is_string()) return invalid();
        VANTAREL_TRY(require_canonical_uuid(standard->as_string()));
    }
    const json::Value* metadata = payload.find("worldStandardMetadata");
    if (metadata != nullptr) {
        if (kind != "room") return invalid();
        VANTAREL_TRY(validate_world_standard_metadata(*metadata));
    }

    const std::int64_t now = util::utc_now_millis();
    const json::Value* world_uri = payload.find("worldUri");
    if ((kind == "segment" || kind == "wall_poster") && world_uri != nullptr && world_uri->is_string()) {
        VANTAREL_TRY(validate_world_uri(world_uri->as_string()));
        const std::string world =
            kind == "segment"
                ? std::string(VANTAREL_TRY(require_string_member(payload, "room_id")))
                : VANTAREL_TRY(room_of_segment(connection, VANTAREL_TRY(require_string_member(payload, "segment_id"))));
        // Before the row: an internet-world poster without a target address needs its link first.
        Statement link = VANTAREL_TRY(storage::prepare(
            connection,
            "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri)\n"
            "    VALUES (?, ?, ?, 'world_uri', ?)\n"
            "ON CONFLICT(entity_kind, entity_id, link_kind) DO UPDATE SET\n"
            "    world_id = excluded.world_id, target_uri = excluded.target_uri"));
        link.bind(1, world).bind(2, kind).bind(3, entity_id).bind(4, world_uri->as_string());
        VANTAREL_TRY(storage::run(link));
    }

    std::vector<std::string> present;
    for (const std::string& column : columns)
        if (payload.find(column) != nullptr) present.push_back(column);
    if (std::find(present.begin(), present.end(), "id") == present.end()) return invalid();
    VANTAREL_TRY(upsert_row(connection, info->table, present, VANTAREL_TRY(canonical_text(payload)), now));

    if (standard != nullptr && info->identity_kind) {
        std::string world;
        if (kind == "room")
            world = std::string(entity_id);
        else if (kind == "wall_poster")
            world =
                VANTAREL_TRY(room_of_segment(connection, VANTAREL_TRY(require_string_member(payload, "segment_id"))));
        else
            world = std::string(VANTAREL_TRY(require_string_member(payload, "room_id")));
        Statement identity = VANTAREL_TRY(
            storage::prepare(connection,
                             "INSERT INTO world_standard_identities (world_id, entity_kind, entity_id, standard_id)\n"
                             "    VALUES (?, ?, ?, ?)\n"
                             "ON CONFLICT(entity_kind, entity_id) DO UPDATE SET\n"
                             "    world_id = excluded.world_id, standard_id = excluded.standard_id"));
        identity.bind(1, world).bind(2, *info->identity_kind).bind(3, entity_id).bind(4, standard->as_string());
        VANTAREL_TRY(storage::run(identity));
    }

    if (kind == "room" && metadata != nullptr && metadata->is_object()) {
        Statement write = VANTAREL_TRY(storage::prepare(
            connection,
            "INSERT INTO world_standard_metadata (world_id, canonical_url, derived_from_json,\n"
            "    imported_snapshot_digest, imported_revision, created_at, updated_at)\n"
            "    VALUES (?, ?, ?, ?, ?, ?, ?)\n"
            "ON CONFLICT(world_id) DO UPDATE SET\n"
            "    canonical_url = excluded.canonical_url, derived_from_json = excluded.derived_from_json,\n"
            "    imported_snapshot_digest = excluded.imported_snapshot_digest,\n"
            "    imported_revision = excluded.imported_revision, updated_at = excluded.updated_at"));
        write.bind(1, entity_id);
        const json::Value* url = metadata->find("canonicalUrl");
        if (url != nullptr && url->is_string())
            write.bind(2, url->as_string());
        else
            write.bind_null(2);
        const json::Value* derived = metadata->find("derivedFrom");
        if (derived != nullptr && !derived->is_null())
            write.bind(3, VANTAREL_TRY(canonical_text(*derived)));
        else
            write.bind_null(3);
        const json::Value* digest = metadata->find("importedSnapshotDigest");
        if (digest != nullptr && digest->is_string())
            write.bind(4, digest->as_string());
        else
            write.bind_null(4);
        write.bind(5, VANTAREL_TRY(require_integer_member(*metadata, "importedRevision")));
        write.bind(6, now).bind(7, now);
        VANTAREL_TRY(storage::run(write));
    }

    if (kind == "preferences") {
        const json::Value* limit = payload.find("max_open_workspace_items");
        if (limit != nullptr && is_signed_integer(*limit)) {
            const std::int64_t items = signed_value(*limit);
            if (items != 16 && items != 32 && items != 64) return invalid();
            Statement settings = VANTAREL_TRY(
                storage::prepare(connection,
                                 "UPDATE workspace_session_settings SET max_open_items = ?, revision = revision + 1, "
                                 "updated_at = ? WHERE id = 1"));
            settings.bind(1, items).bind(2, now);
            VANTAREL_TRY(storage::run(settings));
        }
    }

    if (const json::Value* faces = payload.find("faces"); faces != nullptr) {
        const json::Value* id = payload.find("id");
        if (id == nullptr || !id->is_string() || !info->poster_owner) return invalid();
        VANTAREL_TRY(write_faces(connection, *info->poster_owner, id->as_string(), *faces));
    }
    return {};
}

}  // namespace vantarel::portable::sync
