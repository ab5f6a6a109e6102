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
#include "storage/boxes/world_floor.hpp"
#include "storage/database/sql_result.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

using storage::Statement;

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
    Statement select = VANTAREL_TRY(storage::prepare(
        connection,
        "SELECT i.entity_id, i.lamport_clock, i.device_id, i.operation_id, i.vector_clock_json, i.payload_json,\n"
        "    i.size_preset, s.source_kind, i.desired_grid_x, i.desired_grid_y, i.desired_grid_z,\n"
        "    i.desired_rotation_quarter_turns\n"
        "FROM portable_box_placement_intents i JOIN folder_sources s ON s.id = i.folder_source_id\n"
        "WHERE i.room_id = ?"));
    select.bind(1, room_id);
    std::vector<Intent> intents;
    while (VANTAREL_TRY(storage::step(select))) {
        EntityVersion version = VANTAREL_TRY(stored_version(select.column_int64(1), select.column_text(2),
                                                            select.column_text(3), select.column_text(4)));
        std::string payload_json = select.column_text(5);
        json::Document payload = VANTAREL_TRY(parse_payload_json(payload_json));
        const std::string source_kind = select.column_text(7);
        if (source_kind != "file" && source_kind != "directory") return fail(ErrorKind::InvalidWorkspaceMetadata);
        rules::BoxRowColumns columns{std::string(select.column_text(0)),
                                     select.column_text(6),
                                     select.column_int64(8),
                                     select.column_int64(9),
                                     select.column_int64(10),
                                     select.column_int64(11)};
        auto desired = rules::box_placement_from_row(columns);
        if (!desired) {
            // A size outside the five names is the sender's fault; a coordinate outside 32 bits is ours.
            if (!json::from_wire_name<records::BoxSize>(columns.size_preset))
                return fail(ErrorKind::InvalidWorkspaceMetadata);
            return fail(ErrorKind::CorruptData);
        }
        intents.push_back(
            Intent{std::move(*columns.id), std::move(version), std::move(payload), std::move(payload_json), *desired});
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

Result<void> park_intent_boxes(storage::Connection& connection, std::string_view room_id) {
    Statement park = VANTAREL_TRY(storage::prepare(
        connection,
        "WITH staged AS (SELECT boxes.id AS id, ROW_NUMBER() OVER (ORDER BY boxes.id) - 1 AS ordinal\n"
        "    FROM boxes JOIN portable_box_placement_intents i ON i.entity_id = boxes.id WHERE boxes.room_id = ?)\n"
        "UPDATE boxes SET grid_x = -2000000000 + (SELECT ordinal FROM staged WHERE staged.id = boxes.id),\n"
        "    grid_y = 0, grid_z = -2000000000 WHERE id IN (SELECT id FROM staged)"));
    park.bind(1, room_id);
    return storage::run(park);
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
    Statement mark = VANTAREL_TRY(storage::prepare(
        connection, "UPDATE portable_box_placement_intents SET materialized = 1, updated_at = ? WHERE entity_id = ?"));
    mark.bind(1, util::utc_now_millis()).bind(2, intent.box_id);
    VANTAREL_TRY(storage::run(mark));
    Statement resolve = VANTAREL_TRY(storage::prepare(
        connection,
        "UPDATE sync_conflicts SET resolved_at = COALESCE(resolved_at, ?) WHERE entity_kind = 'box_placement' "
        "AND entity_id = ? AND resolved_at IS NULL"));
    resolve.bind(1, util::utc_now_millis()).bind(2, intent.box_id);
    return storage::run(resolve);
}

Result<void> write_unplaced(storage::Connection& connection, const Intent& intent) {
    Statement remove = VANTAREL_TRY(storage::prepare(connection, "DELETE FROM boxes WHERE id = ?"));
    remove.bind(1, intent.box_id);
    VANTAREL_TRY(storage::run(remove));
    Statement mark = VANTAREL_TRY(storage::prepare(
        connection, "UPDATE portable_box_placement_intents SET materialized = 0, updated_at = ? WHERE entity_id = ?"));
    mark.bind(1, util::utc_now_millis()).bind(2, intent.box_id);
    return storage::run(mark);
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
    std::optional<Statement>& slot = materialized_again ? upsert_materialized_ : upsert_;
    if (!slot) {
        const std::string sql =
            "INSERT INTO portable_box_placement_intents (entity_id, room_id, folder_source_id, placement_kind, size_preset,\n"
            "    desired_grid_x, desired_grid_y, desired_grid_z, desired_rotation_quarter_turns, lamport_clock, device_id,\n"
            "    operation_id, vector_clock_json, payload_json, materialized, updated_at)\n"
            "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)\n"
            "ON CONFLICT(entity_id) DO UPDATE SET room_id = excluded.room_id, folder_source_id = excluded.folder_source_id,\n"
            "    placement_kind = excluded.placement_kind, size_preset = excluded.size_preset,\n"
            "    desired_grid_x = excluded.desired_grid_x, desired_grid_y = excluded.desired_grid_y,\n"
            "    desired_grid_z = excluded.desired_grid_z,\n"
            "    desired_rotation_quarter_turns = excluded.desired_rotation_quarter_turns,\n"
            "    lamport_clock = excluded.lamport_clock, device_id = excluded.device_id,\n"
            "    operation_id = excluded.operation_id, vector_clock_json = excluded.vector_clock_json,\n"
            "    payload_json = excluded.payload_json, " +
            std::string(materialized_again ? "materialized = 1, " : "") + "updated_at = excluded.updated_at";
        slot.emplace(VANTAREL_TRY(storage::prepare(connection_, sql)));
    }
    Statement& upsert = *slot;
    (void)upsert.reset();
    upsert.bind(1, intent.entity_id)
        .bind(2, intent.room_id)
        .bind(3, intent.folder_source_id)
        .bind(4, intent.placement_kind)
        .bind(5, intent.size_preset)
        .bind(6, intent.grid_x)
        .bind(7, intent.grid_y)
        .bind(8, intent.grid_z)
        .bind(9, intent.rotation_quarter_turns)
        .bind(10, static_cast<std::int64_t>(envelope.lamport_clock))
        .bind(11, envelope.device_id)
        .bind(12, envelope.operation_id)
        .bind(13, clock_json)
        .bind(14, payload_json)
        .bind(15, util::utc_now_millis());
    return storage::run(upsert);
}

Result<void> BoxPlacementIntentWriter::remove(std::string_view entity_id) {
    if (!remove_)
        remove_.emplace(VANTAREL_TRY(
            storage::prepare(connection_, "DELETE FROM portable_box_placement_intents WHERE entity_id = ?")));
    (void)remove_->reset();
    remove_->bind(1, entity_id);
    return storage::run(*remove_);
}

Result<void> record_sync_conflict(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view winning_operation_id,
                                  std::string_view losing_operation_id,
                                  const std::optional<std::string>& losing_payload_json,
                                  std::optional<std::int64_t> resolved_at) {
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::Crypto);
    Statement insert = VANTAREL_TRY(storage::prepare(
        connection,
        "INSERT OR IGNORE INTO sync_conflicts (id, entity_kind, entity_id, winning_operation_id, "
        "losing_operation_id, losing_payload_json, detected_at, resolved_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.bind(1, id->to_string())
        .bind(2, entity_kind)
        .bind(3, entity_id)
        .bind(4, winning_operation_id)
        .bind(5, losing_operation_id);
    storage::bind_optional(insert, 6, losing_payload_json);
    insert.bind(7, util::utc_now_millis());
    storage::bind_optional(insert, 8, resolved_at);
    return storage::run(insert);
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

    VANTAREL_TRY(park_intent_boxes(connection, room_id));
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
        const std::int64_t now = util::utc_now_millis();
        VANTAREL_TRY(record_sync_conflict(connection, "box_placement", intent.box_id, winner,
                                          intent.version.key.operation_id, intent.payload_json,
                                          result.at ? std::optional<std::int64_t>(now) : std::nullopt));
    }
    reached_application_step(ApplicationStep::PlacementsMaterialised);
    return {};
}

}  // namespace vantarel::portable::sync
