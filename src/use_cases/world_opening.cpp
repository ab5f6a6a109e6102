#include "use_cases/world_opening.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "json/codec.hpp"
#include "json/describe.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/state/local_state.hpp"
#include "storage/workspace_session/workspace_session.hpp"
#include "storage/worlds/worlds.hpp"
#include "use_cases/managed_materialisation.hpp"
#include "use_cases/world_local_content.hpp"

namespace vantarel::use_cases {
namespace {

using storage::LocalState;

Result<ActivatedWorld> load_views(const LocalState& state, std::string_view world_id, storage::DrawnSegments drawn) {
    ActivatedWorld activated;
    activated.bootstrap = VANTAREL_TRY(storage::load_world_view(
        *state.database, world_id,
        state.managed_root ? storage::ManagedSyncSettingsReader(storage::load_managed_sync_config) : nullptr, drawn));
    activated.workspace_session = VANTAREL_TRY(storage::load_workspace_session_view(state, world_id));
    return activated;
}

// The stand-in element: its id holds control characters, which no id the program makes contains.
records::PlanSegmentDto segment_list_marker() {
    records::PlanSegmentDto marker;
    marker.id =
        "\x01"
        "drawn segments"
        "\x02";
    return marker;
}

// The compact JSON of `activated` (its view loaded with DrawnSegments::LeftForTheWriter), byte for byte,
// with the world's drawn segments written as their rows are read: a large world's list is never held as
// records and as text at once. The record is written with the segment list standing in by one marker
// element, whose list text is then replaced by the rows (that text holds bare quotes, so no stored string
// can spell it; should it not be found exactly once, the list is loaded and written whole).
Result<std::string> write_with_drawn_segments(storage::DatabasePool& pool, std::string_view world_id,
                                              ActivatedWorld& activated) {
    std::vector<records::PlanSegmentDto>& segments = activated.bootstrap.floor_plan.segments;
    const std::vector<records::PlanSegmentDto> stand_in{segment_list_marker()};
    segments = stand_in;
    const std::string whole = json::to_compact(activated);
    segments.clear();
    const std::string slot = json::to_compact(stand_in);
    const std::size_t at = whole.find(slot);
    if (at == std::string::npos || whole.find(slot, at + 1) != std::string::npos) {
        segments = VANTAREL_TRY(storage::load_drawn_segments(pool, world_id));
        return json::to_compact(activated);
    }

    const std::size_t after = at + slot.size();
    const std::int64_t drawn = VANTAREL_TRY(storage::count_drawn_segments(pool, world_id));
    json::CompactWriter out;
    out.buffer().put(whole.data(), at);
    out.begin_array();
    bool sized = false;
    VANTAREL_TRY(storage::visit_drawn_segments(pool, world_id, [&](const records::PlanSegmentDto& segment) {
        json::write(out, segment);
        if (!std::exchange(sized, true)) {
            // Room for the whole answer at once, taking the first row's text as the measure of every row:
            // a buffer grown by doubling would hold twice the answer while it is copied over.
            const std::size_t written = out.text().size();
            const std::size_t row = written - at;
            const auto rest = static_cast<std::size_t>(std::max<std::int64_t>(drawn - 1, 0));
            out.reserve(written + rest * (row + row / 8) + whole.size() - after + 1);
        }
        return Result<void>{};
    }));
    out.end_array();
    out.buffer().put(whole.data() + after, whole.size() - after);
    return out.take();
}

// Before the views are read, the world's storage is brought in line with the disk: its device-local
// content folder, the managed root's boxes, boxes that no longer fit where they stand, the managed root's
// own source. Each step commits on its own. WorldLoadTooLarge, the local content steps' failures,
// CorruptData or RoomFull from the placement repair, InvalidFolder or PermissionDenied for an unusable
// managed root folder, Database.
Result<void> reconcile_world_storage(const storage::LocalState& state, std::string_view world_id,
                                     Arrival arrival = Arrival::Stored) {
    storage::DatabasePool& pool = *state.database;
    // A world too large to show is refused before anything of it is changed.
    VANTAREL_TRY(storage::count_room_elements(pool, world_id));

    if (state.managed_root) {
        VANTAREL_TRY(ensure_world_local_folder(state.managed_root, pool, world_id));
        VANTAREL_TRY(materialize_managed_sources(state, world_id));
        storage::LocalContentChanges changes;
        VANTAREL_TRY(sync_world_local_content(state, world_id, changes));
        // Entry ids of earlier folder views may name removed items; none of them may resolve any more.
        if (!changes.removed_box_ids.empty() || !changes.removed_poster_ids.empty())
            storage::clear_folder_entry_registry(state);
    }

    VANTAREL_TRY(storage::repair_box_placements(pool, world_id));
    if (state.managed_root) VANTAREL_TRY(ensure_managed_root_source(state, world_id));
    if (arrival == Arrival::NewWorld) VANTAREL_TRY(storage::settle_new_world_arrival(pool, world_id));
    return {};
}

// Once the views are read, the world is recorded as the active one: the opening's very last write.
Result<void> record_active_world(storage::DatabasePool& pool, std::string_view world_id) {
    return storage::run_on_pool(pool, [world_id, now = storage::now_unix_millis()](storage::Connection& c) {
        return storage::write_active_world_id(c, world_id, now);
    });
}

// A recording step of the opening: a full disk leaves it out, any other failure ends the opening.
Result<void> record_unless_disk_full(Result<void> recorded) {
    if (recorded || !recorded.error().is_storage_full()) return recorded;
    storage::note_recording_skipped_disk_full();
    return {};
}

}  // namespace

Result<ActivatedWorld> activate_world(const LocalState& state, std::string_view world_id, Arrival arrival) {
    VANTAREL_TRY(record_unless_disk_full(reconcile_world_storage(state, world_id, arrival)));
    ActivatedWorld activated = VANTAREL_TRY(storage::read_in_one_snapshot(
        *state.database, [&] { return load_views(state, world_id, storage::DrawnSegments::Loaded); }));
    VANTAREL_TRY(record_unless_disk_full(record_active_world(*state.database, world_id)));
    return activated;
}

Result<std::string> activate_world_as_json(const LocalState& state, std::string_view world_id) {
    VANTAREL_TRY(record_unless_disk_full(reconcile_world_storage(state, world_id)));
    // The views and the segments written from their rows come from one state of the database.
    std::string answer = VANTAREL_TRY(storage::read_in_one_snapshot(*state.database, [&]() -> Result<std::string> {
        ActivatedWorld activated = VANTAREL_TRY(load_views(state, world_id, storage::DrawnSegments::LeftForTheWriter));
        return write_with_drawn_segments(*state.database, world_id, activated);
    }));
    VANTAREL_TRY(record_unless_disk_full(record_active_world(*state.database, world_id)));
    return answer;
}

}  // namespace vantarel::use_cases
