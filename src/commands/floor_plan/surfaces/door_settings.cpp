// What a door carries besides its place in the plan: a short label shown above it, and the destination
// it leads to (another world of this installation, or an internet world). Walls and windows carry
// neither.

#include <optional>
#include <string>
#include <utility>

#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "commands/floor_plan/surfaces/surface_storage.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "storage/database/validation.hpp"
#include "url/internet_world_url.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using storage::Connection;
using surfaces::sql;

// A segment's stored kind and revision; none when there is no such segment.
struct SegmentState {
    std::string room_id;
    std::string kind;
    std::int64_t revision = 0;
};

Result<std::optional<SegmentState>> read_segment_state(Connection& connection, std::string_view id) {
    auto statement = VANTAREL_TRY(sql(connection.prepare("SELECT room_id, kind, revision FROM plan_segments WHERE id = ?")));
    statement.bind(1, id);
    if (!VANTAREL_TRY(sql(statement.step()))) return std::optional<SegmentState>();
    if (statement.column_is_null(0) || statement.column_is_null(1) || !statement.column_is_integer(2))
        return Unexpected(CoreError::database(SqlFailure::layer("a segment's world, kind or revision cannot be read")));
    return std::optional<SegmentState>(
        SegmentState{statement.column_text(0), statement.column_text(1), statement.column_int64(2)});
}

// The error a label update that matched no row stands for.
Unexpected<CoreError> diagnose_label_update(Connection& connection, std::string_view id, std::int64_t revision) {
    auto stored = read_segment_state(connection, id);
    if (!stored) return Unexpected(std::move(stored).error());
    if (!*stored) return fail(ErrorKind::PlanElementNotFound);
    if ((*stored)->revision != revision) return fail(ErrorKind::RevisionConflict);
    if ((*stored)->kind != "door") return fail(ErrorKind::InvalidDoor);
    return fail(ErrorKind::RevisionConflict);
}

// The update and its read-back share one transaction, so a door that cannot be read back is not left
// changed behind a reported failure.
Result<PlanSegmentDto> write_label(Connection& connection, std::string_view id, const std::optional<std::string>& label,
                                   std::int64_t revision) {
    auto update = VANTAREL_TRY(sql(connection.prepare(
        "UPDATE plan_segments SET label = ?, revision = revision + 1, updated_at = ? "
        "WHERE id = ? AND kind = 'door' AND revision = ?")));
    if (label) update.bind(1, std::string_view(*label));
    else update.bind_null(1);
    update.bind(2, storage::now_unix_millis()).bind(3, id).bind(4, revision);
    VANTAREL_TRY(sql(update.run()));
    if (connection.changes() != 1) return diagnose_label_update(connection, id, revision);
    return surfaces::read_changed_segment(connection, id);
}

// Checks the door and its new destination, then writes both destination columns at once: setting one
// clears the other, and neither clears the portal.
Result<PlanSegmentDto> write_portal(Connection& connection, std::string_view id,
                                    const std::optional<std::string>& target_room_id,
                                    const std::optional<std::string>& internet_address, std::int64_t revision) {
    const auto stored = VANTAREL_TRY(read_segment_state(connection, id));
    if (!stored) return fail(ErrorKind::PlanElementNotFound);
    // A stale request reports the conflict before the kind.
    if (stored->revision != revision) return fail(ErrorKind::RevisionConflict);
    if (stored->kind != "door") return fail(ErrorKind::InvalidDoor);
    if (target_room_id) {
        if (*target_room_id == stored->room_id) return fail(ErrorKind::InvalidPortalTarget);
        auto count = VANTAREL_TRY(sql(connection.prepare("SELECT COUNT(*) FROM rooms WHERE id = ?")));
        count.bind(1, std::string_view(*target_room_id));
        if (!VANTAREL_TRY(sql(count.step())) || count.column_int64(0) != 1) return fail(ErrorKind::InvalidPortalTarget);
    }

    auto update = VANTAREL_TRY(sql(connection.prepare(
        "UPDATE plan_segments SET portal_target_room_id = ?, internet_target_url = ?, revision = revision + 1, "
        "updated_at = ? WHERE id = ? AND revision = ?")));
    if (target_room_id) update.bind(1, std::string_view(*target_room_id));
    else update.bind_null(1);
    if (internet_address) update.bind(2, std::string_view(*internet_address));
    else update.bind_null(2);
    update.bind(3, storage::now_unix_millis()).bind(4, id).bind(5, revision);
    VANTAREL_TRY(sql(update.run()));
    if (connection.changes() != 1) return fail(ErrorKind::RevisionConflict);
    return surfaces::read_changed_segment(connection, id);
}

}  // namespace

Outcome update_door_label(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    auto typed = VANTAREL_TRY(call.argument<std::optional<std::string>>("label"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Change door label",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanSegmentDto>> {
            // The label is checked before the segment is looked at.
            const auto label = VANTAREL_TRY(storage::validate_door_label(
                typed ? std::optional<std::string_view>(*typed) : std::optional<std::string_view>()));
            auto door = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& connection) { return write_label(connection, id, label, revision); }));
            // Writing the stored label again still raises the revision: a change like any other.
            return dispatch::changed(std::move(door));
        }));
}

Outcome set_door_portal(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    auto target_room_id = VANTAREL_TRY(call.argument<std::optional<std::string>>("targetRoomId"));
    auto typed_address = VANTAREL_TRY(call.argument<std::optional<std::string>>("internetTargetUrl"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Set portal destination",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanSegmentDto>> {
            // A door leads to one place at most.
            if (target_room_id && typed_address) return fail(ErrorKind::InvalidPortalTarget);
            std::optional<std::string> address;
            if (typed_address) {
                address = url::normalize_internet_world_url(*typed_address);
                if (!address) return fail(ErrorKind::InvalidInternetWorldUrl);
            }
            auto door = VANTAREL_TRY(storage::run_in_deferred_transaction(*state.database, [&](Connection& connection) {
                return write_portal(connection, id, target_room_id, address, revision);
            }));
            return dispatch::changed(std::move(door));
        }));
}

}  // namespace vantarel::commands
