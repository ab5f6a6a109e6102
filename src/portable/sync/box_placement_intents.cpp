#include "portable/sync/box_placement_intents.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "json/describe.hpp"
#include "json/writer.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/entity_payload_applier.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/merge_rule.hpp"
#include "portable/sync/payload_members.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

struct Intent {
    std::string box_id;
    EntityVersion version;
    json::Document payload;
    std::string payload_json;
    rules::BoxPlacement desired;
};

struct Placement {
    std::string box_id;
    std::optional<std::string> blocker;
    std::optional<rules::BoxPlacement> at;
};

Result<std::vector<Intent>> read_intents(storage::Connection& connection, std::string_view room_id) {
    std::vector<Intent> intents;
    for (storage::StoredBoxPlacementIntent& row : VANTAREL_TRY(storage::read_room_box_intents(connection, room_id))) {
        EntityVersion version =
            VANTAREL_TRY(stored_version(row.lamport_clock, row.device_id, row.operation_id, row.vector_clock_json));
        json::Document payload = VANTAREL_TRY(parse_payload_json(row.payload_json));
        if (row.source_kind != "file" && row.source_kind != "directory")
            return fail(ErrorKind::InvalidWorkspaceMetadata);
        rules::BoxRowColumns columns{std::move(row.entity_id), std::move(row.size_preset),
                                     row.desired_grid_x,       row.desired_grid_y,
                                     row.desired_grid_z,       row.desired_rotation_quarter_turns};
        auto desired = rules::box_placement_from_row(columns);
        if (!desired) {
            // A size outside the five names is the sender's fault; a coordinate outside 32 bits is ours.
            if (!json::from_wire_name<records::BoxSize>(columns.size_preset))
                return fail(ErrorKind::InvalidWorkspaceMetadata);
            return fail(ErrorKind::CorruptData);
        }
        intents.push_back(Intent{std::move(*columns.id), std::move(version), std::move(payload),
                                 std::move(row.payload_json), *desired});
    }
    // Greatest version first; the boxes of one envelope (equal keys) by id.
    std::stable_sort(intents.begin(), intents.end(), [](const Intent& a, const Intent& b) {
        if (a.version.key != b.version.key) return a.version.key > b.version.key;
        return a.box_id < b.box_id;
    });
    return intents;
}

bool overlaps_in_space(const rules::BoxPlacement& a, const rules::BoxPlacement& b) {
    if (!rules::box_rect(a).overlaps(rules::box_rect(b))) return false;
    const std::int64_t a_top = std::int64_t{a.grid_y} + rules::box_height(a);
    const std::int64_t b_top = std::int64_t{b.grid_y} + rules::box_height(b);
    return a.grid_y < b_top && b.grid_y < a_top;
}

// The smallest id among the placed boxes whose space overlaps the desired one; devices name the same.
std::optional<std::string> blocker_of(const rules::BoxPlacement& desired,
                                      const std::vector<rules::BoxPlacement>& placed,
                                      const std::vector<std::string>& placed_ids) {
    std::optional<std::string> blocker;
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (overlaps_in_space(desired, placed[i]) && (!blocker || placed_ids[i] < *blocker)) blocker = placed_ids[i];
    return blocker;
}

Result<void> write_placed(storage::Connection& connection, const Intent& intent, const rules::BoxPlacement& at) {
    if (!intent.payload.root().is_object()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    json::Document doc;
    json::Value payload = doc.import(intent.payload.root());
    payload = with_member(doc, payload, "grid_x", json::Value::integer(at.grid_x));
    payload = with_member(doc, payload, "grid_y", json::Value::integer(at.grid_y));
    payload = with_member(doc, payload, "grid_z", json::Value::integer(at.grid_z));
    payload = with_member(doc, payload, "rotation_quarter_turns", json::Value::integer(at.rotation_quarter_turns));
    VANTAREL_TRY(apply_entity_payload(connection, "box", intent.box_id, payload));
    VANTAREL_TRY(storage::set_box_intent_materialized(connection, intent.box_id, true));
    return storage::resolve_box_placement_conflicts(connection, intent.box_id, util::utc_now_millis());
}

Result<void> write_unplaced(storage::Connection& connection, const Intent& intent) {
    VANTAREL_TRY(storage::remove_box_row(connection, intent.box_id));
    return storage::set_box_intent_materialized(connection, intent.box_id, false);
}

}  // namespace

Result<void> upsert_box_placement_intent(storage::Connection& connection, const BoxPlacementIntent& intent,
                                         const records::workspace::ChangeEnvelope& envelope,
                                         std::string_view clock_json, std::string_view payload_json,
                                         bool materialized_again) {
    return BoxPlacementIntentWriter(connection).upsert(intent, envelope, clock_json, payload_json, materialized_again);
}

Result<void> BoxPlacementIntentWriter::upsert(const BoxPlacementIntent& intent,
                                              const records::workspace::ChangeEnvelope& envelope,
                                              std::string_view clock_json, std::string_view payload_json,
                                              bool materialized_again) {
    return rows_.upsert({.entity_id = intent.entity_id,
                         .room_id = intent.room_id,
                         .folder_source_id = intent.folder_source_id,
                         .placement_kind = intent.placement_kind,
                         .size_preset = intent.size_preset,
                         .grid_x = intent.grid_x,
                         .grid_y = intent.grid_y,
                         .grid_z = intent.grid_z,
                         .rotation_quarter_turns = intent.rotation_quarter_turns,
                         .lamport_clock = static_cast<std::int64_t>(envelope.lamport_clock),
                         .device_id = envelope.device_id,
                         .operation_id = envelope.operation_id,
                         .vector_clock_json = clock_json,
                         .payload_json = payload_json},
                        materialized_again);
}

Result<void> BoxPlacementIntentWriter::remove(std::string_view entity_id) { return rows_.remove(entity_id); }

Result<void> record_sync_conflict(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view winning_operation_id,
                                  std::string_view losing_operation_id,
                                  const std::optional<std::string>& losing_payload_json, bool resolved) {
    std::optional<std::string_view> losing_payload;
    if (losing_payload_json) losing_payload = *losing_payload_json;
    return storage::insert_sync_conflict(connection, {.entity_kind = entity_kind,
                                                      .entity_id = entity_id,
                                                      .winning_operation_id = winning_operation_id,
                                                      .losing_operation_id = losing_operation_id,
                                                      .losing_payload_json = losing_payload,
                                                      .detected_at = util::utc_now_millis(),
                                                      .resolved = resolved});
}

Result<void> apply_box_placement_intents(storage::Connection& connection, std::string_view room_id) {
    std::vector<Intent> intents = VANTAREL_TRY(read_intents(connection, room_id));
    auto loaded = storage::load_world_floor(connection, room_id);
    if (!loaded) {
        if (loaded.error().kind() == ErrorKind::NotFound) return fail(ErrorKind::PortableWorkspaceDependencyPending);
        return Unexpected(std::move(loaded).error());
    }
    storage::WorldFloor floor = std::move(*loaded);

    std::unordered_set<std::string> with_intent;
    for (const Intent& intent : intents) with_intent.insert(intent.box_id);
    std::vector<rules::BoxPlacement> placed;
    std::vector<std::string> placed_ids;
    {
        // The room's own boxes in id order; those with an intent here are placed anew.
        std::vector<std::size_t> order(floor.boxes.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return floor.box_ids[a] < floor.box_ids[b]; });
        for (std::size_t i : order) {
            if (with_intent.contains(floor.box_ids[i])) continue;
            placed.push_back(floor.boxes[i]);
            placed_ids.push_back(floor.box_ids[i]);
        }
    }

    std::vector<Placement> results;
    std::vector<std::pair<const Intent*, std::optional<std::string>>> deferred;
    for (const Intent& intent : intents) {
        std::optional<std::string> blocker = blocker_of(intent.desired, placed, placed_ids);
        if (rules::validate_box_placement(intent.desired, floor.size, placed, floor.segments, floor.containers)) {
            placed.push_back(intent.desired);
            placed_ids.push_back(intent.box_id);
            results.push_back(Placement{intent.box_id, std::nullopt, intent.desired});
        } else {
            deferred.emplace_back(&intent, std::move(blocker));
        }
    }
    for (auto& [intent, blocker] : deferred) {
        const auto found = rules::find_free_grid_position(floor.size, placed, floor.segments, floor.containers,
                                                          intent->desired.rotation_quarter_turns, intent->desired.size,
                                                          rules::Cell{intent->desired.grid_x, intent->desired.grid_z});
        if (found) {
            placed.push_back(*found);
            placed_ids.push_back(intent->box_id);
        }
        results.push_back(Placement{intent->box_id, std::move(blocker), found});
    }

    VANTAREL_TRY(storage::park_room_intent_boxes(connection, room_id));
    std::sort(results.begin(), results.end(),
              [](const Placement& a, const Placement& b) { return a.box_id < b.box_id; });
    std::map<std::string_view, const Intent*> by_id;
    for (const Intent& intent : intents) by_id.emplace(intent.box_id, &intent);
    for (const Placement& result : results) {
        const auto found = by_id.find(result.box_id);
        if (found == by_id.end()) return fail(ErrorKind::CorruptData);
        const Intent& intent = *found->second;
        if (result.at)
            VANTAREL_TRY(write_placed(connection, intent, *result.at));
        else
            VANTAREL_TRY(write_unplaced(connection, intent));

        const Intent* blocker = nullptr;
        if (result.blocker)
            if (auto b = by_id.find(*result.blocker); b != by_id.end()) blocker = b->second;
        const bool concurrent = blocker != nullptr &&
                                !vector_clock_dominates(blocker->version.clock, intent.version.clock) &&
                                !vector_clock_dominates(intent.version.clock, blocker->version.clock);
        if (!concurrent && result.at) continue;
        const std::string& winner = blocker ? blocker->version.key.operation_id : intent.version.key.operation_id;
        VANTAREL_TRY(record_sync_conflict(connection, "box_placement", intent.box_id, winner,
                                          intent.version.key.operation_id, intent.payload_json, result.at.has_value()));
    }
    reached_application_step(ApplicationStep::PlacementsMaterialised);
    return {};
}

}  // namespace vantarel::portable::sync
