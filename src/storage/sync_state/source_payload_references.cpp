/*
 * Routes the reading and rewriting of payloads to the placement intent, placement alias or entity
 * version rows, as the caller's table value says. Rows of all three come out in one shape, whose
 * id (with the kind, for entity versions) is the key the write needs. The caller therefore hands
 * back the row it read together with the same table value.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

Result<std::vector<StoredSourcePayload>> payloads_naming_source(Connection& c, SourcePayloadTable table,
                                                                std::string_view source_id) {
    std::vector<StoredSourcePayload> rows;
    switch (table) {
    case SourcePayloadTable::PlacementIntents:
        for (BoxPlacementIntentPayload& intent : VANTAREL_TRY(box_placement_intent_payloads_of_source(c, source_id)))
            rows.push_back({std::string(), std::move(intent.entity_id), std::move(intent.payload_json)});
        break;
    case SourcePayloadTable::PlacementAliases:
        for (PlacementAliasPayload& alias : VANTAREL_TRY(placement_alias_payloads_of_source(c, source_id)))
            rows.push_back({std::string(), std::move(alias.alias_id), std::move(alias.payload_json)});
        break;
    // One id may occur under several kinds, so the kind travels with the row and later selects the
    // version to replace.
    case SourcePayloadTable::EntityVersions:
        for (EntityVersionPayload& version : VANTAREL_TRY(entity_version_payloads_naming_source(c, source_id)))
            rows.push_back({std::move(version.kind), std::move(version.id), std::move(version.payload_json)});
        break;
    }
    return rows;
}

Result<void> replace_source_payload(Connection& c, SourcePayloadTable table, const StoredSourcePayload& row,
                                    std::string_view new_source_id, std::string_view payload,
                                    const util::Sha256Digest& payload_hash) {
    const std::int64_t now = util::utc_now_millis();
    switch (table) {
    // Only this case takes the digest, and the new source id is not passed on: here the payload
    // alone names the source. The other two take the id beside the payload, so both arguments must
    // name the same source.
    case SourcePayloadTable::EntityVersions:
        return replace_entity_version_payload(c, row.kind, row.id, payload, payload_hash, now);
    case SourcePayloadTable::PlacementAliases:
        return replace_placement_alias_payload(c, row.id, new_source_id, payload, now);
    case SourcePayloadTable::PlacementIntents: break;
    }
    return replace_box_placement_intent_payload(c, row.id, new_source_id, payload, now);
}

}  // namespace vantarel::storage
