// What a door carries besides its place in the plan: a short label shown above it, and the destination
// it leads to (another world of this installation, or an internet world). Walls and windows carry
// neither.

#include <optional>
#include <string>
#include <utility>

#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "url/internet_world_url.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using storage::Connection;

// The error a label update that matched no row stands for.
Unexpected<CoreError> diagnose_label_update(Connection& connection, std::string_view id, std::int64_t revision) {
    auto stored = storage::find_segment_state(connection, id);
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
    if (auto written = storage::update_door_label(connection, id, label, revision); !written) {
        if (written.error().kind() != ErrorKind::RevisionConflict) return Unexpected(std::move(written).error());
        return diagnose_label_update(connection, id, revision);
    }
    return storage::read_changed_segment(connection, id);
}

// Checks the door and its new destination, then writes both destination columns at once: setting one
// clears the other, and neither clears the portal.
Result<PlanSegmentDto> write_portal(Connection& connection, std::string_view id,
                                    const std::optional<std::string>& target_room_id,
                                    const std::optional<std::string>& internet_address, std::int64_t revision) {
    const auto stored = VANTAREL_TRY(storage::find_segment_state(connection, id));
    if (!stored) return fail(ErrorKind::PlanElementNotFound);
    // A stale request reports the conflict before the kind.
    if (stored->revision != revision) return fail(ErrorKind::RevisionConflict);
    if (stored->kind != "door") return fail(ErrorKind::InvalidDoor);
    if (target_room_id) {
        if (*target_room_id == stored->room_id) return fail(ErrorKind::InvalidPortalTarget);
        if (!VANTAREL_TRY(storage::room_exists(connection, *target_room_id)))
            return fail(ErrorKind::InvalidPortalTarget);
    }
    VANTAREL_TRY(storage::update_door_destination(connection, id, target_room_id, internet_address, revision));
    return storage::read_changed_segment(connection, id);
}

}  // namespace

Outcome update_door_label(CommandCall& call, std::string id, std::optional<std::string> typed, std::int64_t revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Change door label",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanSegmentDto>> {
            // The label is checked before the segment is looked at.
            const auto label = VANTAREL_TRY(rules::validate_door_label(typed ? std::optional<std::string_view>(*typed)
                                                                             : std::optional<std::string_view>()));
            auto door = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& connection) { return write_label(connection, id, label, revision); }));
            // Writing the stored label again still raises the revision: a change like any other.
            return dispatch::changed(std::move(door));
        }));
}

Outcome set_door_portal(CommandCall& call, std::string id, std::optional<std::string> target_room_id,
                        std::optional<std::string> typed_address, std::int64_t revision) {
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
