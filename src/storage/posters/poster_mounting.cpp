/*
 * Turns a floor box into a wall poster and back, each way in one deferred transaction. Mounting
 * copies what the box row holds into a mounted-source row, writes its faces and then deletes the
 * box; restoring reads that row, checks the requested cell, deletes the poster and inserts the box
 * again. Both compare the revision the caller saw before they write anything. The box's own
 * revision travels through the poster row and rises on each way, so a restored box counts as newer
 * than the one that was mounted.
 */
#include "storage/posters/posters.hpp"

#include <algorithm>
#include <string>

#include "json/describe.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/posters/poster_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

// Refuses a box that carries another one, since its row is about to go and the upper box would
// lose its support. The floor is read on the caller's connection, so the check sees the state of
// the running transaction.
Result<void> check_nothing_on_top(Connection& c, const records::BoxDto& box) {
    const WorldFloor floor = VANTAREL_TRY(load_world_floor(c, box.room_id));
    const rules::BoxPlacement own = placement_of(box);
    std::vector<rules::BoxPlacement> others = floor.boxes;
    // The box itself is among the room's boxes; it never rests on its own top, but leave it out anyway.
    if (auto self = std::find(others.begin(), others.end(), own); self != others.end()) others.erase(self);
    if (rules::has_boxes_on_top(own, others, floor.containers)) return fail(ErrorKind::BoxSupportsOthers);
    return {};
}

// The result code is compared as text with a filled optional, so a failure that has no code
// matches neither this test nor the next.
bool is_unique_violation(const SqlFailure& failure) {
    return failure.result_code() == std::optional<std::string>("2067");
}
bool is_primary_key_violation(const SqlFailure& failure) {
    return failure.result_code() == std::optional<std::string>("1555");
}

}  // namespace

Result<records::WallPosterDto> mount_source_on_wall(DatabasePool& pool, const MountRequest& request) {
    if (request.rotation_quarter_turns < 0 || request.rotation_quarter_turns > 3)
        return fail(ErrorKind::InvalidPosition);
    const std::string poster_id =
        VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<std::string> {
            const FullBoxRow mounted = VANTAREL_TRY(read_full_box_row(c, request.box_id));
            const records::BoxDto& box = mounted.box;
            if (box.revision != request.revision) return fail(ErrorKind::RevisionConflict);
            // The extension of the display name counts only for a file, so a folder named like a
            // video is not taken for media. Media hangs with frame "none" and fit "contain",
            // everything else with "slim" and "cover".
            const bool wall_media =
                box.source_kind == records::SourceKind::File &&
                classify_wall_media_extension(mounted.source_display_name, true) != records::SourceMediaKind::None;

            const auto faces = VANTAREL_TRY(choose_source_wall_faces(c, request.segment_id, request.side));
            // The chosen faces must lie in the box's own room; a wall side that belongs to another
            // room is refused.
            if (faces.empty() || faces.front().room_id != box.room_id) return fail(ErrorKind::InvalidPosterPlace);
            // With 127 posters in the room this one still fits as the last; with 128 it is
            // refused.
            if (VANTAREL_TRY(count_room_posters(c, box.room_id)) > kMaxPostersPerRoom - 1)
                return fail(ErrorKind::PosterLimitReached);
            VANTAREL_TRY(check_nothing_on_top(c, box));

            std::string id = util::Uuid::new_v7().to_string();
            const std::int64_t now = now_unix_millis();
            MountedSourceRow row;
            row.id = id;
            // The anchor is the first chosen face rather than the requested cell, because reading
            // the poster back demands that its first covered segment equals `segment_id`.
            row.segment_id = faces.front().segment_id;
            row.side = json::wire_name(request.side);
            row.box = MountedBoxColumns{box.id,
                                        mounted.folder_source_id,
                                        std::nullopt,
                                        box.color,
                                        json::wire_name(box.size),
                                        request.rotation_quarter_turns,
                                        box.grid_x,
                                        box.grid_y,
                                        box.grid_z};
            if (mounted.label_override) row.box.label_override = *mounted.label_override;
            // A box mounted at revision 4 is kept here as 5, and restoring it writes 6.
            row.box_revision = box.revision + 1;
            row.frame = wall_media ? "none" : "slim";
            row.image_fit = wall_media ? "contain" : "cover";
            row.placement_kind = mounted.placement_kind;
            row.storage_scope = mounted.storage_scope;
            VANTAREL_TRY(insert_mounted_source_row(c, row, now));
            VANTAREL_TRY(write_poster_faces(c, PosterOwner::Source, id, request.side, faces));

            // The delete still names the revision the caller saw, since the raised number exists
            // only in the poster row.
            VANTAREL_TRY(remove_box_at_revision(c, box.id, request.revision));
            return id;
        }));
    return load_poster_row(pool, poster_id, PosterOwner::Source);
}

Result<records::BoxDto> restore_source_wall_poster(DatabasePool& pool, const RestoreRequest& request) {
    return run_in_deferred_transaction(pool, [&](Connection& c) -> Result<records::BoxDto> {
        const auto kept = VANTAREL_TRY(read_mounted_source_kept(c, request.poster_id));
        if (!kept) return fail(ErrorKind::PosterNotFound);
        if (kept->revision != request.revision) return fail(ErrorKind::RevisionConflict);
        const records::WallPosterDto poster = VANTAREL_TRY(load_source_poster_row(c, request.poster_id));
        if (!poster.source_box) return fail(ErrorKind::CorruptData);
        records::BoxDto box = *poster.source_box;
        const std::string& folder_source_id = kept->folder_source_id;
        const auto& label_override = kept->label_override;
        const std::string& placement_kind = kept->placement_kind;
        const std::string& storage_scope = kept->storage_scope;
        const std::int64_t box_revision = kept->box_revision;
        // The stored values are checked before use: the revision is raised by one further down,
        // which would overflow at the largest value.
        if (box.rotation_quarter_turns < 0 || box.rotation_quarter_turns > 3 || box_revision < 1 ||
            box_revision == INT64_MAX)
            return fail(ErrorKind::CorruptData);

        const WorldFloor floor = VANTAREL_TRY(load_world_floor(c, box.room_id));
        // The cell comes from the request, rotation and size from the stored box. The box has no
        // row while it hangs, so it cannot collide with itself among the floor's boxes.
        const rules::BoxPlacement target{request.grid_x, request.grid_y, request.grid_z, box.rotation_quarter_turns,
                                         box.size};
        VANTAREL_TRY(rules::validate_box_placement(target, floor.size, floor.boxes, floor.segments, floor.containers));

        // The poster goes only after the placement has passed. An insert refused further down
        // relies on the transaction to bring the poster back.
        VANTAREL_TRY(remove_source_wall_poster_at_revision(c, request.poster_id, request.revision));

        const std::int64_t now = now_unix_millis();
        box.revision = box_revision + 1;
        box.grid_x = request.grid_x;
        box.grid_y = request.grid_y;
        box.grid_z = request.grid_z;
        // Filled by position, so the order must follow the members of NewBoxRow; `now` stands
        // twice because the row has two time members.
        const NewBoxRow row{
            box.id,       box.room_id, folder_source_id,           label_override, box.color, box.size, box.grid_x,
            box.grid_y,   box.grid_z,  box.rotation_quarter_turns, box.revision,   now,       now,      placement_kind,
            storage_scope};
        if (auto inserted = insert_box_row(c, row); !inserted) {
            // Another box at that cell and level; a box that already carries this id (brought back
            // meanwhile by synchronisation) is a change made elsewhere.
            if (is_unique_violation(inserted.error())) return fail(ErrorKind::PositionOccupied);
            if (is_primary_key_violation(inserted.error())) return fail(ErrorKind::RevisionConflict);
            return Unexpected(CoreError::database(std::move(inserted).error()));
        }
        return box;
    });
}

}  // namespace vantarel::storage
