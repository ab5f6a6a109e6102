#include "storage/sync_state/source_payload_references.hpp"

#include "storage/database/sql_result.hpp"
#include "storage/sync_state/alias_rows.hpp"
#include "storage/sync_state/entity_version_rows.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

std::string_view select_text(SourcePayloadTable table) {
    switch (table) {
    case SourcePayloadTable::PlacementIntents:
        return "SELECT '', entity_id, payload_json FROM portable_box_placement_intents WHERE folder_source_id = ?";
    case SourcePayloadTable::PlacementAliases: break;  // read by the aliases' home
    case SourcePayloadTable::EntityVersions:
        return "SELECT entity_kind, entity_id, payload_json FROM portable_entity_versions WHERE tombstone = 0 AND "
               "payload_json IS NOT NULL AND json_extract(payload_json, '$.folder_source_id') = ?";
    }
    return {};
}

}  // namespace

Result<std::vector<StoredSourcePayload>> payloads_naming_source(Connection& c, SourcePayloadTable table,
                                                                std::string_view source_id) {
    if (table == SourcePayloadTable::PlacementAliases) {
        std::vector<PlacementAliasPayload> aliases = VANTAREL_TRY(placement_alias_payloads_of_source(c, source_id));
        std::vector<StoredSourcePayload> rows;
        for (PlacementAliasPayload& alias : aliases)
            rows.push_back({std::string(), std::move(alias.alias_id), std::move(alias.payload_json)});
        return rows;
    }
    Statement select = VANTAREL_TRY(prepare(c, select_text(table)));
    select.bind(1, source_id);
    std::vector<StoredSourcePayload> rows;
    while (VANTAREL_TRY(step(select)))
        rows.push_back({select.column_text(0), select.column_text(1), select.column_text(2)});
    return rows;
}

Result<void> replace_source_payload(Connection& c, SourcePayloadTable table, const StoredSourcePayload& row,
                                    std::string_view new_source_id, std::string_view payload,
                                    const util::Sha256Digest& payload_hash) {
    const std::int64_t now = util::utc_now_millis();
    if (table == SourcePayloadTable::EntityVersions)
        return replace_entity_version_payload(c, row.kind, row.id, payload, payload_hash, now);
    if (table == SourcePayloadTable::PlacementAliases)
        return replace_placement_alias_payload(c, row.id, new_source_id, payload, now);
    Statement update = VANTAREL_TRY(
        prepare(c,
                "UPDATE portable_box_placement_intents SET folder_source_id = ?, payload_json = ?, updated_at = ? "
                "WHERE entity_id = ?"));
    update.bind(1, new_source_id).bind(2, payload).bind(3, now).bind(4, row.id);
    return run(update);
}

}  // namespace vantarel::storage
