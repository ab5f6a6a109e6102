#include "portable/sync/entity_payload_reader.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/payload_members.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::StoredColumnValue;

// The column's value as its storage class gives it: TEXT a string, INTEGER an integer, REAL a floating
// number (a whole number stays a float), NULL null. Read by type rather than through json_object, whose
// fifteen-digit rendering of REAL values would change them on their way to another device.
Result<json::Value> column_value(json::Document& doc, const StoredColumnValue& value) {
    switch (value.storage_class) {
    case storage::Statement::StorageClass::Null: return json::Value::null();
    case storage::Statement::StorageClass::Integer: return json::Value::integer(value.integer);
    case storage::Statement::StorageClass::Real: return json::Value::floating(value.real);
    case storage::Statement::StorageClass::Text: return string_in(doc, value.text);
    case storage::Statement::StorageClass::Blob: break;
    }
    return fail(ErrorKind::CorruptData);
}

json::Value optional_string(json::Document& doc, const std::optional<std::string>& text) {
    return text ? string_in(doc, *text) : json::Value::null();
}

}  // namespace

Result<json::Document> parse_payload_json(std::string_view text) {
    auto parsed = json::parse(text, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!parsed) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return std::move(parsed).value();
}

Result<std::optional<json::Document>> EntityPayloadReader::read(std::string_view kind, std::string_view entity_id) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return fail(ErrorKind::InvalidWorkspaceMetadata);
    auto known = kinds_.find(kind);
    if (known == kinds_.end()) {
        std::vector<std::string> columns = VANTAREL_TRY(portable_table_columns(connection_, kind, info->table));
        // Boxes and source posters of a device-local world never travel.
        const bool portable_scope_only = kind == "box" || kind == "source_wall_poster";
        storage::EntityRowSelect row = VANTAREL_TRY(storage::EntityRowSelect::prepare(
            connection_, info->table, columns, portable_scope_only, info->identity_kind));
        std::vector<std::size_t> by_name(columns.size());
        for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
        std::stable_sort(by_name.begin(), by_name.end(),
                         [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });
        known =
            kinds_.emplace(std::string(kind), KindRows{std::move(columns), std::move(row), std::move(by_name)}).first;
    }
    const std::vector<std::string>& columns = known->second.columns;
    if (!VANTAREL_TRY(known->second.row.read(entity_id))) return std::optional<json::Document>();
    const std::vector<StoredColumnValue>& values = known->second.row.values();

    json::Document doc;
    // The row's names and texts and the object's members in one block of the document's own, a few
    // hundred bytes rather than the 4 KiB a first block takes otherwise (what comes after them gets more).
    std::size_t bytes = (columns.size() + 4) * sizeof(json::Member);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        bytes += columns[i].size();
        if (values[i].storage_class == storage::Statement::StorageClass::Text) bytes += values[i].text.size();
    }
    doc.arena().reserve(bytes);
    std::vector<json::Member>& members = members_;
    members.clear();
    // In the order of the names, so that the object's sorting below has little left to do.
    for (const std::size_t i : known->second.by_name) {
        const json::Value value = VANTAREL_TRY(column_value(doc, values[i]));
        members.push_back({doc.arena().copy(columns[i]), value});
    }
    if (info->poster_owner) {
        std::vector<json::Value> elements;
        for (const storage::SynchronisedPosterFace& face :
             VANTAREL_TRY(extensions_.poster_faces(*info->poster_owner, entity_id))) {
            elements.push_back(object_of(doc, {
                                                  {"segmentId", string_in(doc, face.segment_id)},
                                                  {"side", string_in(doc, face.side)},
                                                  {"ordinal", json::Value::integer(face.ordinal)},
                                              }));
        }
        members.push_back({"faces", array_of(doc, elements)});
    }
    if (kind == "segment" || kind == "wall_poster") {
        if (const auto uri = VANTAREL_TRY(standard_.world_uri(kind, entity_id)))
            members.push_back({"worldUri", string_in(doc, *uri)});
    }
    // The row's standard id came with the row itself.
    if (const std::optional<std::string>& standard = known->second.row.standard_id())
        members.push_back({"standardId", string_in(doc, *standard)});
    if (kind == "room") {
        if (const auto metadata = VANTAREL_TRY(standard_.world_metadata(entity_id))) {
            json::Value derived = json::Value::null();
            if (metadata->derived_from_json) {
                const json::Document parsed = VANTAREL_TRY(parse_payload_json(*metadata->derived_from_json));
                derived = doc.import(parsed.root());
            }
            members.push_back(
                {"worldStandardMetadata",
                 object_of(doc,
                           {
                               {"canonicalUrl", optional_string(doc, metadata->canonical_url)},
                               {"derivedFrom", derived},
                               {"importedSnapshotDigest", optional_string(doc, metadata->imported_snapshot_digest)},
                               {"importedRevision", json::Value::integer(metadata->imported_revision)},
                           })});
        }
    }
    doc.set_root(object_of_reordered(doc, members));
    return std::optional<json::Document>(std::move(doc));
}

Result<std::optional<json::Document>> read_entity_payload(storage::Connection& connection, std::string_view kind,
                                                          std::string_view entity_id) {
    return EntityPayloadReader(connection).read(kind, entity_id);
}

}  // namespace vantarel::portable::sync
