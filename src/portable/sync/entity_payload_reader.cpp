#include "portable/sync/entity_payload_reader.hpp"

#include <string>
#include <vector>

#include "json/parse.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/payload_members.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::Statement;

// The column's value as its storage class gives it: TEXT a string, INTEGER an integer, REAL a floating
// number (a whole number stays a float), NULL null. Read by type rather than through json_object, whose
// fifteen-digit rendering of REAL values would change them on their way to another device.
Result<json::Value> column_value(json::Document& doc, const Statement& row, int column) {
    switch (row.column_class(column)) {
    case Statement::StorageClass::Null: return json::Value::null();
    case Statement::StorageClass::Integer: return json::Value::integer(row.column_int64(column));
    case Statement::StorageClass::Real: return json::Value::floating(row.column_double(column));
    case Statement::StorageClass::Text: return string_in(doc, row.column_text(column));
    case Statement::StorageClass::Blob: break;
    }
    return fail(ErrorKind::CorruptData);
}

Result<json::Value> poster_faces(storage::Connection& connection, json::Document& doc, std::string_view owner,
                                 std::string_view entity_id) {
    Statement faces = VANTAREL_TRY(storage::prepare(
        connection, "SELECT segment_id, side, ordinal FROM wall_poster_faces WHERE poster_owner = ?1 AND poster_id = ?2 "
                    "ORDER BY ordinal"));
    faces.bind(1, owner).bind(2, entity_id);
    std::vector<json::Value> elements;
    while (VANTAREL_TRY(storage::step(faces))) {
        elements.push_back(object_of(doc, {
                                              {"segmentId", string_in(doc, faces.column_text(0))},
                                              {"side", string_in(doc, faces.column_text(1))},
                                              {"ordinal", json::Value::integer(faces.column_int64(2))},
                                          }));
    }
    return array_of(doc, elements);
}

Result<std::optional<std::string>> single_text(storage::Connection& connection, std::string_view sql,
                                               std::string_view first, std::string_view second,
                                               std::string_view third = {}) {
    Statement statement = VANTAREL_TRY(storage::prepare(connection, sql));
    statement.bind(1, first).bind(2, second);
    if (!third.empty()) statement.bind(3, third);
    if (!VANTAREL_TRY(storage::step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

Result<json::Value> world_standard_metadata(storage::Connection& connection, json::Document& doc,
                                            std::string_view world_id, bool& found) {
    Statement statement = VANTAREL_TRY(storage::prepare(
        connection, "SELECT canonical_url, derived_from_json, imported_snapshot_digest, imported_revision "
                    "FROM world_standard_metadata WHERE world_id = ?1"));
    statement.bind(1, world_id);
    found = VANTAREL_TRY(storage::step(statement));
    if (!found) return json::Value::null();
    const auto optional_text = [&](int column) {
        return statement.column_is_null(column) ? json::Value::null() : string_in(doc, statement.column_text(column));
    };
    json::Value derived = json::Value::null();
    if (!statement.column_is_null(1)) {
        const json::Document parsed = VANTAREL_TRY(parse_payload_json(statement.column_text(1)));
        derived = doc.import(parsed.root());
    }
    return object_of(doc, {
                              {"canonicalUrl", optional_text(0)},
                              {"derivedFrom", derived},
                              {"importedSnapshotDigest", optional_text(2)},
                              {"importedRevision", json::Value::integer(statement.column_int64(3))},
                          });
}

}  // namespace

Result<json::Document> parse_payload_json(std::string_view text) {
    auto parsed = json::parse(text, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!parsed) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return std::move(parsed).value();
}

Result<std::optional<json::Document>> read_entity_payload(storage::Connection& connection, std::string_view kind,
                                                         std::string_view entity_id) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::vector<std::string> columns = VANTAREL_TRY(portable_table_columns(connection, kind, info->table));

    std::string text = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += ", ";
        text += quoted_identifier(columns[i]);
    }
    text += " FROM ";
    text += quoted_identifier(info->table);
    text += " WHERE id = ?1";
    if (kind == "box" || kind == "source_wall_poster") text += " AND storage_scope = 'portable'";
    text += " LIMIT 1";
    Statement row = VANTAREL_TRY(storage::prepare(connection, text));
    row.bind(1, entity_id);
    if (!VANTAREL_TRY(storage::step(row))) return std::optional<json::Document>();

    json::Document doc;
    std::vector<json::Member> members;
    members.reserve(columns.size() + 2);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const json::Value value = VANTAREL_TRY(column_value(doc, row, static_cast<int>(i)));
        members.push_back({doc.arena().copy(columns[i]), value});
    }
    if (info->poster_owner)
        members.push_back({"faces", VANTAREL_TRY(poster_faces(connection, doc, *info->poster_owner, entity_id))});
    if (kind == "segment" || kind == "wall_poster") {
        const auto uri = VANTAREL_TRY(single_text(
            connection,
            "SELECT target_uri FROM world_standard_links WHERE entity_kind = ?1 AND entity_id = ?2 AND link_kind = 'world_uri'",
            kind, entity_id));
        if (uri) members.push_back({"worldUri", string_in(doc, *uri)});
    }
    if (info->identity_kind) {
        const auto standard = VANTAREL_TRY(single_text(
            connection, "SELECT standard_id FROM world_standard_identities WHERE entity_kind = ?1 AND entity_id = ?2",
            *info->identity_kind, entity_id));
        if (standard) members.push_back({"standardId", string_in(doc, *standard)});
    }
    if (kind == "room") {
        bool found = false;
        const json::Value metadata = VANTAREL_TRY(world_standard_metadata(connection, doc, entity_id, found));
        if (found) members.push_back({"worldStandardMetadata", metadata});
    }
    doc.set_root(object_of(doc, std::move(members)));
    return std::optional<json::Document>(std::move(doc));
}

}  // namespace vantarel::portable::sync
