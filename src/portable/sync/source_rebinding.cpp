#include "portable/sync/source_rebinding.hpp"

#include <utility>
#include <vector>

#include "json/writer.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/payload_members.hpp"
#include "storage/database/sql_result.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::Statement;

// Sets the text member `name` to `new_id` when it names `old_id`; keeps it when it names `new_id`.
// `required`: a missing or non-text member is CorruptData, else it is left alone.
Result<json::Value> renamed_member(json::Document& doc, json::Value object, std::string_view name,
                                   std::string_view old_id, std::string_view new_id, bool required) {
    const json::Value* member = object.find(name);
    if (member == nullptr || !member->is_string()) {
        if (required) return fail(ErrorKind::CorruptData);
        return object;
    }
    if (member->as_string() == new_id) return object;
    if (member->as_string() != old_id) return fail(ErrorKind::CorruptData);
    return with_member(doc, object, name, string_in(doc, new_id));
}

Result<std::string> canonical_text(const json::Value& value) {
    auto text = json::to_canonical(value);
    if (!text) return fail(ErrorKind::CorruptData);
    return std::move(*text);
}

template <class Row>
Result<std::vector<Row>> read_all(Statement& select, Row (*read)(const Statement&)) {
    std::vector<Row> out;
    while (VANTAREL_TRY(storage::step(select))) out.push_back(read(select));
    return out;
}

using KeyedPayload = std::pair<std::string, std::string>;
KeyedPayload keyed_payload(const Statement& row) { return {row.column_text(0), row.column_text(1)}; }

}  // namespace

Result<std::string> rewrite_payload_source_reference(std::string_view payload, std::string_view old_id,
                                                     std::string_view new_id) {
    json::Document doc = VANTAREL_TRY(parse_payload_json(payload));
    if (!doc.root().is_object()) return fail(ErrorKind::CorruptData);
    const json::Value root = doc.root();
    return canonical_text(VANTAREL_TRY(renamed_member(doc, root, "folder_source_id", old_id, new_id, true)));
}

Result<std::string> rewrite_source_payload_ids(std::string_view payload, std::string_view old_id,
                                               std::string_view new_id) {
    json::Document doc = VANTAREL_TRY(parse_payload_json(payload));
    if (!doc.root().is_object()) return fail(ErrorKind::CorruptData);
    json::Value root = VANTAREL_TRY(renamed_member(doc, doc.root(), "id", old_id, new_id, true));
    root = VANTAREL_TRY(renamed_member(doc, root, "portableSourceId", old_id, new_id, false));
    return canonical_text(root);
}

Result<void> rebind_portable_sources(storage::Connection& connection, std::string_view old_id,
                                     std::string_view new_id) {
    // Intents waiting to be materialised.
    Statement intents = VANTAREL_TRY(storage::prepare(
        connection, "SELECT entity_id, payload_json FROM portable_box_placement_intents WHERE folder_source_id = ?"));
    intents.bind(1, old_id);
    const std::vector<KeyedPayload> intent_rows = VANTAREL_TRY(read_all(intents, keyed_payload));
    Statement intent_update = VANTAREL_TRY(storage::prepare(
        connection,
        "UPDATE portable_box_placement_intents SET folder_source_id = ?, payload_json = ?, updated_at = ? "
        "WHERE entity_id = ?"));
    for (const auto& [id, payload] : intent_rows) {
        const std::string text = VANTAREL_TRY(rewrite_payload_source_reference(payload, old_id, new_id));
        VANTAREL_TRY(storage::sql(intent_update.reset()));
        intent_update.bind(1, new_id).bind(2, text).bind(3, util::utc_now_millis()).bind(4, id);
        VANTAREL_TRY(storage::run(intent_update));
    }

    // Live placement aliases carry the payload their version gave the box.
    Statement aliases = VANTAREL_TRY(storage::prepare(
        connection,
        "SELECT alias_placement_id, payload_json FROM portable_placement_aliases WHERE canonical_source_id = ? "
        "AND tombstone = 0 AND payload_json IS NOT NULL"));
    aliases.bind(1, old_id);
    const std::vector<KeyedPayload> alias_rows = VANTAREL_TRY(read_all(aliases, keyed_payload));
    Statement alias_update = VANTAREL_TRY(storage::prepare(
        connection,
        "UPDATE portable_placement_aliases SET canonical_source_id = ?, payload_json = ?, updated_at = ? "
        "WHERE alias_placement_id = ?"));
    for (const auto& [id, payload] : alias_rows) {
        const std::string text = VANTAREL_TRY(rewrite_payload_source_reference(payload, old_id, new_id));
        VANTAREL_TRY(storage::sql(alias_update.reset()));
        alias_update.bind(1, new_id).bind(2, text).bind(3, util::utc_now_millis()).bind(4, id);
        VANTAREL_TRY(storage::run(alias_update));
    }

    // Stored winning versions of any kind that name the old id; their version stays as it was.
    Statement versions = VANTAREL_TRY(storage::prepare(
        connection,
        "SELECT entity_kind, entity_id, payload_json FROM portable_entity_versions WHERE tombstone = 0 AND "
        "payload_json IS NOT NULL AND json_extract(payload_json, '$.folder_source_id') = ?"));
    versions.bind(1, old_id);
    struct VersionRow {
        std::string kind, id, payload;
    };
    std::vector<VersionRow> version_rows;
    while (VANTAREL_TRY(storage::step(versions)))
        version_rows.push_back({versions.column_text(0), versions.column_text(1), versions.column_text(2)});
    Statement version_update = VANTAREL_TRY(
        storage::prepare(connection,
                         "UPDATE portable_entity_versions SET payload_json = ?, payload_hash = ?, updated_at = ? "
                         "WHERE entity_kind = ? AND entity_id = ?"));
    for (const VersionRow& row : version_rows) {
        const std::string text = VANTAREL_TRY(rewrite_payload_source_reference(row.payload, old_id, new_id));
        const util::Sha256Digest hash = util::sha256(std::string_view(text));
        VANTAREL_TRY(storage::sql(version_update.reset()));
        version_update.bind(1, text)
            .bind_blob(2, hash)
            .bind(3, util::utc_now_millis())
            .bind(4, row.kind)
            .bind(5, row.id);
        VANTAREL_TRY(storage::run(version_update));
    }

    // The tombstoned and payload-less placement aliases follow too.
    Statement rest = VANTAREL_TRY(storage::prepare(
        connection, "UPDATE portable_placement_aliases SET canonical_source_id = ? WHERE canonical_source_id = ?"));
    rest.bind(1, new_id).bind(2, old_id);
    return storage::run(rest);
}

}  // namespace vantarel::portable::sync
