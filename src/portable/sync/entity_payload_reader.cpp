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

Result<std::optional<std::string>> first_text(Statement& statement) {
    if (!VANTAREL_TRY(storage::step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

// Ready for the next use: the last row read, bindings cleared.
void rewind(Statement& statement) { (void)statement.reset(); }

}  // namespace

Result<json::Document> parse_payload_json(std::string_view text) {
    auto parsed = json::parse(text, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!parsed) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return std::move(parsed).value();
}

Result<Statement*> EntityPayloadReader::statement(std::optional<Statement>& slot, std::string_view sql) {
    if (!slot) slot.emplace(VANTAREL_TRY(storage::prepare(connection_, sql)));
    rewind(*slot);
    return &*slot;
}

Result<std::optional<json::Document>> EntityPayloadReader::read(std::string_view kind, std::string_view entity_id) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return fail(ErrorKind::InvalidWorkspaceMetadata);
    auto known = kinds_.find(kind);
    if (known == kinds_.end()) {
        std::vector<std::string> columns = VANTAREL_TRY(portable_table_columns(connection_, kind, info->table));
        std::string text = "SELECT ";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += ", ";
            text += quoted_identifier(columns[i]);
        }
        text += " FROM " + quoted_identifier(info->table) + " WHERE id = ?1";
        if (kind == "box" || kind == "source_wall_poster") text += " AND storage_scope = 'portable'";
        text += " LIMIT 1";
        Statement row = VANTAREL_TRY(storage::prepare(connection_, text));
        known = kinds_.emplace(std::string(kind), KindStatements{std::move(columns), std::move(row)}).first;
    }
    const std::vector<std::string>& columns = known->second.columns;
    Statement& row = known->second.row;
    rewind(row);
    row.bind(1, entity_id);
    if (!VANTAREL_TRY(storage::step(row))) return std::optional<json::Document>();

    json::Document doc;
    std::vector<json::Member> members;
    members.reserve(columns.size() + 2);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const json::Value value = VANTAREL_TRY(column_value(doc, row, static_cast<int>(i)));
        members.push_back({doc.arena().copy(columns[i]), value});
    }
    rewind(row);
    if (info->poster_owner) {
        Statement* faces = VANTAREL_TRY(statement(
            faces_,
            "SELECT segment_id, side, ordinal FROM wall_poster_faces WHERE poster_owner = ?1 AND poster_id = ?2 "
            "ORDER BY ordinal"));
        faces->bind(1, *info->poster_owner).bind(2, entity_id);
        std::vector<json::Value> elements;
        while (VANTAREL_TRY(storage::step(*faces))) {
            elements.push_back(object_of(doc, {
                                                  {"segmentId", string_in(doc, faces->column_text(0))},
                                                  {"side", string_in(doc, faces->column_text(1))},
                                                  {"ordinal", json::Value::integer(faces->column_int64(2))},
                                              }));
        }
        members.push_back({"faces", array_of(doc, elements)});
    }
    if (kind == "segment" || kind == "wall_poster") {
        Statement* link = VANTAREL_TRY(statement(
            link_,
            "SELECT target_uri FROM world_standard_links WHERE entity_kind = ?1 AND entity_id = ?2 AND link_kind = 'world_uri'"));
        link->bind(1, kind).bind(2, entity_id);
        if (const auto uri = VANTAREL_TRY(first_text(*link))) members.push_back({"worldUri", string_in(doc, *uri)});
    }
    if (info->identity_kind) {
        Statement* identity = VANTAREL_TRY(statement(
            identity_, "SELECT standard_id FROM world_standard_identities WHERE entity_kind = ?1 AND entity_id = ?2"));
        identity->bind(1, *info->identity_kind).bind(2, entity_id);
        if (const auto standard = VANTAREL_TRY(first_text(*identity)))
            members.push_back({"standardId", string_in(doc, *standard)});
    }
    if (kind == "room") {
        Statement* metadata = VANTAREL_TRY(
            statement(metadata_,
                      "SELECT canonical_url, derived_from_json, imported_snapshot_digest, imported_revision "
                      "FROM world_standard_metadata WHERE world_id = ?1"));
        metadata->bind(1, entity_id);
        if (VANTAREL_TRY(storage::step(*metadata))) {
            const auto optional_text = [&](int column) {
                return metadata->column_is_null(column) ? json::Value::null()
                                                        : string_in(doc, metadata->column_text(column));
            };
            json::Value derived = json::Value::null();
            if (!metadata->column_is_null(1)) {
                const json::Document parsed = VANTAREL_TRY(parse_payload_json(metadata->column_text(1)));
                derived = doc.import(parsed.root());
            }
            members.push_back({"worldStandardMetadata",
                               object_of(doc, {
                                                  {"canonicalUrl", optional_text(0)},
                                                  {"derivedFrom", derived},
                                                  {"importedSnapshotDigest", optional_text(2)},
                                                  {"importedRevision", json::Value::integer(metadata->column_int64(3))},
                                              })});
        }
    }
    doc.set_root(object_of(doc, std::move(members)));
    return std::optional<json::Document>(std::move(doc));
}

Result<std::optional<json::Document>> read_entity_payload(storage::Connection& connection, std::string_view kind,
                                                          std::string_view entity_id) {
    return EntityPayloadReader(connection).read(kind, entity_id);
}

}  // namespace vantarel::portable::sync
