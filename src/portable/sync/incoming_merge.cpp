/*
 * Merges one incoming mutation at a time into the local database, and rebuilds a missing row from
 * the entity version already stored. A mutation is weighed against the stored version of its
 * entity; a losing one leaves the rows alone, a winning one deletes or upserts them, and its
 * version is written last. Boxes take a longer path: their placement is recorded as an intent, and
 * the rooms concerned are then materialised, at once or later by the caller. A box's room and
 * source must have rows first, so they are brought back from their stored versions when absent.
 */
#include "portable/sync/incoming_merge.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/writer.hpp"
#include "portable/sync/alias_versions.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/contested_places.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/entity_payload_applier.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/entity_versions.hpp"
#include "portable/sync/merge_rule.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/poster_assets.hpp"
#include "portable/sync/source_bindings.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;

struct StoredRow {
    EntityVersion version;
    std::optional<std::string> payload_json;  // none for a deletion
};

// Empty when no version of the entity is stored. A tombstone still yields its version, so a
// deletion takes part in the merge decision like an upsert does.
Result<std::optional<StoredRow>> read_stored_row(storage::Connection& connection, const ws::EntityMutation& mutation) {
    std::optional<storage::StoredEntityVersion> row =
        VANTAREL_TRY(storage::find_entity_version(connection, mutation.entity_kind, mutation.entity_id));
    if (!row) return std::optional<StoredRow>();
    EntityVersion version =
        VANTAREL_TRY(stored_version(row->lamport_clock, row->device_id, row->operation_id, row->vector_clock_json));
    std::optional<std::string> payload;
    if (!row->tombstone) payload = std::move(row->payload_json);
    return std::optional<StoredRow>(StoredRow{std::move(version), std::move(payload)});
}

// With a set, the room is only noted and its placements stay as they are: whoever passed the set
// has to apply the intents of the rooms in it afterwards. With null, they are applied here.
Result<void> materialise(storage::Connection& connection, std::string_view room, RoomSet* rooms) {
    if (rooms != nullptr) {
        rooms->emplace(room);
        return {};
    }
    return apply_box_placement_intents(connection, room);
}

Result<void> delete_box(storage::Connection& connection, std::string_view box_id, RoomSet* rooms) {
    // Looked up before anything is removed, since the lookup reads the intent or the box row, and
    // both are gone after the next two steps. A box with no known room is still deleted; only the
    // materialisation is skipped.
    const std::optional<std::string> room = VANTAREL_TRY(storage::find_box_intent_or_row_room(connection, box_id));
    VANTAREL_TRY(storage::BoxPlacementIntentRows(connection).remove(box_id));
    VANTAREL_TRY(delete_portable_entity_rows(connection, "box", box_id));
    VANTAREL_TRY(storage::resolve_entity_conflicts(connection, box_id, util::utc_now_millis()));
    if (room) VANTAREL_TRY(materialise(connection, *room, rooms));
    return {};
}

// The value stays 64 bits wide but must lie in the 32-bit range, both ends included: 2147483647
// passes, 2147483648 is refused as invalid metadata.
Result<std::int64_t> int32_member(const json::Value& payload, std::string_view name) {
    const std::int64_t value = VANTAREL_TRY(require_integer_member(payload, name));
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return value;
}

// Validates the payload, brings back the room and source it names, stores the intent, then has the
// affected rooms laid out. An error at any step returns at once, so the changes made before it are
// undone only if the caller's transaction is rolled back.
Result<void> record_box_intent(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                               const ws::ChangeEnvelope& envelope, const ws::EntityMutation& mutation,
                               const json::Value& payload, RoomSet* rooms) {
    VANTAREL_TRY(validate_entity_payload(payload, "box", mutation.entity_id));
    if (!payload.is_object()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::string room{VANTAREL_TRY(require_string_member(payload, "room_id"))};
    const std::string source{VANTAREL_TRY(require_string_member(payload, "folder_source_id"))};
    // When the room or the source can't be brought back, the pending dependency error leaves from
    // here, before any intent is written.
    VANTAREL_TRY(apply_stored_entity_version(connection, workspace, "room", room));
    VANTAREL_TRY(apply_stored_entity_version(connection, workspace, "source", source));
    // A missing or non-string kind counts as explicit; a string other than the two known ones is
    // refused.
    const json::Value* kind = payload.find("portable_placement_kind");
    const std::string_view placement = kind != nullptr && kind->is_string() ? kind->as_string() : "explicit";
    if (placement != "automatic" && placement != "explicit") return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::string_view size = VANTAREL_TRY(require_string_member(payload, "size_preset"));
    const std::int64_t x = VANTAREL_TRY(int32_member(payload, "grid_x"));
    const std::int64_t y = VANTAREL_TRY(int32_member(payload, "grid_y"));
    const std::int64_t z = VANTAREL_TRY(int32_member(payload, "grid_z"));
    const std::int64_t rotation = VANTAREL_TRY(int32_member(payload, "rotation_quarter_turns"));
    // Has to be read before the upsert below, which stores the new room: read afterwards, it would
    // match the new room and no move would be noticed.
    const std::optional<std::string> previous =
        VANTAREL_TRY(storage::find_box_intent_room(connection, mutation.entity_id));
    auto clock = ws::vector_clock_to_canonical(envelope.vector_clock);
    auto payload_json = json::to_canonical(payload);
    if (!clock || !payload_json) return fail(ErrorKind::CorruptData);
    if (envelope.lamport_clock > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::CorruptData);
    VANTAREL_TRY(upsert_box_placement_intent(connection,
                                             {mutation.entity_id, room, source, placement, size, x, y, z, rotation},
                                             envelope, *clock, *payload_json, false));

    // A box without an earlier intent has not moved, whatever room it names.
    const bool moved = previous && *previous != room;
    if (moved) {
        // Parked far outside the grid in its new room until the materialisation gives it a cell.
        VANTAREL_TRY(storage::park_box_in_room(connection, mutation.entity_id, room));
    }
    // A move touches two rooms: for a box going from A to B, B is materialised first and then A,
    // which has lost it. A box that stays in A needs A alone.
    VANTAREL_TRY(materialise(connection, room, rooms));
    if (moved) VANTAREL_TRY(materialise(connection, *previous, rooms));
    return {};
}

}  // namespace

// Validation comes before the choice of path, so each kind is checked alike. The claimant is not
// used for a source.
Result<void> apply_incoming_upsert(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                   std::string_view kind, std::string_view entity_id, const json::Value& payload,
                                   const ws::ChangeEnvelope* claimant) {
    VANTAREL_TRY(validate_entity_payload(payload, kind, entity_id));
    if (kind == "source") return bind_incoming_source(connection, workspace, entity_id, payload);
    if (kind == "poster_asset") return apply_poster_asset_mutation(connection, workspace, entity_id, payload, claimant);
    return apply_entity_payload(connection, kind, entity_id, payload, claimant);
}

// Makes sure the entity has a row, and returns without touching one that exists. Otherwise the row
// is rebuilt from the stored version, with no merge decision and no new version written.
Result<void> apply_stored_entity_version(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                         std::string_view kind, std::string_view entity_id) {
    const std::optional<std::string_view> table = entity_kind_table_name(kind);
    if (!table) return fail(ErrorKind::InvalidWorkspaceMetadata);
    if (VANTAREL_TRY(storage::entity_row_exists(connection, *table, entity_id))) return {};
    if (kind == "source") {
        // A source folded onto a canonical id comes back from the winner among that id's live aliases.
        const std::optional<std::string> canonical =
            VANTAREL_TRY(storage::find_canonical_id(connection, AliasTable::Sources, entity_id));
        if (canonical) {
            std::vector<AliasVersion> versions =
                VANTAREL_TRY(canonical_alias_versions(connection, AliasTable::Sources, *canonical));
            const std::optional<AliasVersion> winner = choose_winning_alias_version(live_alias_versions(versions));
            if (winner) VANTAREL_TRY(bind_incoming_source(connection, workspace, *canonical, winner->payload->value()));
            // A row under the canonical id is enough: if source S2 folds onto S1 and S1 has a row,
            // this succeeds although S2 has none. Otherwise the version stored under the id itself
            // is tried.
            if (VANTAREL_TRY(storage::entity_row_exists(connection, *table, *canonical))) return {};
        }
    }
    const std::optional<storage::StoredEntityVersion> stored =
        VANTAREL_TRY(storage::find_entity_version(connection, kind, entity_id));
    // A deleted entity is reported as pending, just like one never seen.
    if (!stored || stored->tombstone || !stored->payload_json)
        return fail(ErrorKind::PortableWorkspaceDependencyPending);
    const json::Document payload = VANTAREL_TRY(parse_payload_json(*stored->payload_json));
    VANTAREL_TRY(apply_incoming_upsert(connection, workspace, kind, entity_id, payload.root()));
    // The upsert can succeed without leaving a row under this very id, so the row is looked for
    // again before the dependency counts as met.
    if (VANTAREL_TRY(storage::entity_row_exists(connection, *table, entity_id))) return {};
    return fail(ErrorKind::PortableWorkspaceDependencyPending);
}

// Errors pass straight to the caller, and conflicts, rows and version are written in separate
// steps, so the caller has to run this inside a transaction.
Result<void> merge_incoming_mutation(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                     const ws::ChangeEnvelope& envelope, const ws::EntityMutation& mutation,
                                     RoomSet* rooms) {
    const std::optional<StoredRow> stored = VANTAREL_TRY(read_stored_row(connection, mutation));
    const EntityVersion incoming = envelope_version(envelope);
    const MergeDecision decision =
        decide_merge(stored ? std::optional<EntityVersion>(stored->version) : std::nullopt, incoming);
    const bool tombstone = mutation.kind == ws::MutationKind::Tombstone;

    // The winner's operation goes first, then the loser's with the loser's payload. Here the
    // stored version loses; in the next branch the incoming one does. A losing deletion has no
    // payload to record.
    if (decision == MergeDecision::ApplyWithConflict) {
        VANTAREL_TRY(record_sync_conflict(connection, mutation.entity_kind, mutation.entity_id, envelope.operation_id,
                                          stored->version.key.operation_id, stored->payload_json));
    } else if (decision == MergeDecision::KeepWithConflict) {
        std::optional<std::string> losing;
        if (!tombstone && mutation.payload) {
            auto text = json::to_canonical(mutation.payload->value());
            if (!text) return fail(ErrorKind::CorruptData);
            losing = std::move(*text);
        }
        VANTAREL_TRY(record_sync_conflict(connection, mutation.entity_kind, mutation.entity_id,
                                          stored->version.key.operation_id, envelope.operation_id, losing));
    }
    // The stored version stays untouched when it wins, so later mutations are still weighed
    // against it.
    if (decision == MergeDecision::Ignore || decision == MergeDecision::KeepWithConflict) return {};

    if (tombstone) {
        // A box also has an intent, open conflicts and a room to lay out again, which the general
        // deletion is not given to handle.
        if (mutation.entity_kind == "box")
            VANTAREL_TRY(delete_box(connection, mutation.entity_id, rooms));
        else
            VANTAREL_TRY(delete_portable_entity_rows(connection, mutation.entity_kind, mutation.entity_id));
    } else {
        if (!mutation.payload) return fail(ErrorKind::InvalidWorkspaceMetadata);
        const json::Value& payload = mutation.payload->value();
        if (mutation.entity_kind == "box")
            VANTAREL_TRY(record_box_intent(connection, workspace, envelope, mutation, payload, rooms));
        else
            VANTAREL_TRY(apply_upsert_or_keep_aside(connection, workspace, envelope, mutation.entity_kind,
                                                    mutation.entity_id, payload));
    }
    // Reached only when the steps above returned no error, so a mutation that failed on a
    // dependency does not leave its version behind as if it had been applied.
    return store_entity_version(connection, envelope, mutation);
}

}  // namespace vantarel::portable::sync
