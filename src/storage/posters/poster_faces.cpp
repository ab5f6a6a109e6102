/*
 * Works out which wall faces a poster takes and holds the bookkeeping shared by both poster kinds.
 * A run is walked cell by cell from its anchor, and a cell that is missing, unsuitable or held
 * ends the walk with an error, not with a shorter run. For a mounted source, the free stretch
 * around the aimed cell is measured first, then its chosen start and length go through that same
 * walk. Outer walls are addressed by index and drawn walls by grid position, so both paths branch
 * on that. Storing the resulting faces is a separate call.
 */
#include "storage/posters/posters.hpp"

#include <algorithm>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/boundary_segments.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

using records::BoundaryWallSide;
using records::DoorSide;
using records::PlanSegmentOrientation;

// Seven either way gives up to 15 candidate cells, enough for a run of eight to have the aimed
// cell at either end.
constexpr std::int32_t kNeighbourReach = 7;

// The columns of a wall segment the face rules read.
using AnchorRow = SegmentAnchorRow;

Result<AnchorRow> read_anchor(Connection& c, std::string_view id) {
    auto anchor = VANTAREL_TRY(read_segment_anchor(c, id));
    if (!anchor) return fail(ErrorKind::PlanElementNotFound);
    return std::move(*anchor);
}

// Outer walls carry posters on the face that looks into the room only.
bool is_inner_face(BoundaryWallSide wall, DoorSide side) {
    // North and West walls turn their positive face to the room, the other walls their negative
    // one.
    const bool positive = wall == BoundaryWallSide::North || wall == BoundaryWallSide::West;
    return (side == DoorSide::Positive) == positive;
}

// Checks the anchor against what making its outer-wall row reported, and the face against the wall.
Result<void> check_anchor(const AnchorRow& anchor, const std::optional<BoundaryFace>& boundary, DoorSide side) {
    if (!anchor.plain_wall_cell) return fail(ErrorKind::InvalidPosterPlace);
    if (anchor.boundary_side) {
        // The stored segment and the report from making its row must name the same wall and room.
        // A mismatch means that the data disagrees with itself, so it is not reported as a badly
        // chosen place.
        if (!boundary || boundary->side != *anchor.boundary_side || boundary->world_id != anchor.room_id)
            return fail(ErrorKind::CorruptData);
        if (!is_inner_face(*anchor.boundary_side, side)) return fail(ErrorKind::InvalidPosterPlace);
    } else if (boundary) {
        return fail(ErrorKind::CorruptData);
    }
    return {};
}

// Free, or the error of the face's holder.
Result<void> check_face_free(Connection& c, std::string_view segment_id, DoorSide side,
                             const std::optional<PosterIdentity>& own) {
    const auto holder = VANTAREL_TRY(find_face_holder(c, segment_id, json::wire_name(side)));
    if (!holder) return {};
    const std::string& owner = holder->owner;
    if (owner != "normal" && owner != "source") return fail(ErrorKind::CorruptData);
    // A poster can meet its own rows: one on cells 3 to 5 that is resolved anew for 4 to 6 finds 4
    // and 5 held by itself. Owner and id must both match, since the two kinds live in separate
    // tables.
    if (own && poster_owner_text(own->owner) == owner && own->id == holder->poster_id) return {};
    return fail(owner == "source" ? ErrorKind::WallHasSourcePoster : ErrorKind::WallFaceOccupied);
}

bool runs_along_x(BoundaryWallSide side) { return side == BoundaryWallSide::North || side == BoundaryWallSide::South; }

}  // namespace

std::string_view poster_owner_text(PosterOwner owner) { return owner == PosterOwner::Normal ? "normal" : "source"; }

std::string format_boundary_segment_id(std::string_view room_id, BoundaryWallSide side, std::int32_t index) {
    std::string id(room_id);
    id += ":boundary:";
    id += json::wire_name(side);
    id += ':';
    id += std::to_string(index);
    return id;
}

Result<std::vector<CoveredFace>> resolve_wall_face_run(Connection& c, std::string_view anchor_segment_id, DoorSide side,
                                                       std::int32_t cells, const std::optional<PosterIdentity>& own) {
    if (cells < 1 || cells > 8) return fail(ErrorKind::InvalidPosterPlace);
    // Has to come before the anchor is read: an outer-wall cell gets its row here, and a read
    // without that row ends in PlanElementNotFound.
    const auto boundary = VANTAREL_TRY(ensure_boundary_wall_segment(c, anchor_segment_id));
    const AnchorRow anchor = VANTAREL_TRY(read_anchor(c, anchor_segment_id));
    VANTAREL_TRY(check_anchor(anchor, boundary, side));

    std::vector<CoveredFace> faces;
    faces.reserve(static_cast<std::size_t>(cells));
    for (std::int32_t i = 0; i < cells; ++i) {
        std::string segment;
        if (i == 0) {
            segment = anchor.id;
        } else if (boundary) {
            // Added in 64 bits, so an index near the 32-bit limit is refused below instead of
            // overflowing.
            const std::int64_t index = std::int64_t{boundary->index} + i;
            if (index > INT32_MAX) return fail(ErrorKind::InvalidPosterPlace);
            segment = format_boundary_segment_id(anchor.room_id, boundary->side, static_cast<std::int32_t>(index));
            if (!VANTAREL_TRY(ensure_boundary_wall_segment(c, segment))) return fail(ErrorKind::InvalidPosterPlace);
        } else {
            const bool horizontal = anchor.orientation == PlanSegmentOrientation::Horizontal;
            // A horizontal anchor at x 4, z 2 with three cells covers x 4, 5 and 6 at z 2;
            // otherwise z grows and x stays.
            const std::int64_t x = std::int64_t{anchor.grid_x} + (horizontal ? i : 0);
            const std::int64_t z = std::int64_t{anchor.grid_z} + (horizontal ? 0 : i);
            if (x > INT32_MAX || z > INT32_MAX) return fail(ErrorKind::InvalidPosterPlace);
            auto found = VANTAREL_TRY(find_drawn_wall_cell(c, anchor.room_id, anchor.orientation,
                                                           static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)));
            if (!found) return fail(ErrorKind::InvalidPosterPlace);
            segment = std::move(*found);
        }
        // Tested as each cell is reached, so the first held face in run order decides which error
        // the caller gets.
        VANTAREL_TRY(check_face_free(c, segment, side, own));
        faces.push_back(CoveredFace{std::move(segment), anchor.room_id});
    }
    return faces;
}

bool anchor_wall_face_is_free(const std::unordered_map<std::int32_t, std::string>& wall_line_segments,
                              const std::unordered_map<std::string, std::string>& taken_wall_faces) {
    const auto anchor = wall_line_segments.find(0);
    return anchor != wall_line_segments.end() && !taken_wall_faces.contains(anchor->second);
}

Result<std::vector<CoveredFace>> choose_source_wall_faces(Connection& c, std::string_view aimed_segment_id,
                                                          DoorSide side) {
    const auto boundary = VANTAREL_TRY(ensure_boundary_wall_segment(c, aimed_segment_id));
    const AnchorRow aimed = VANTAREL_TRY(read_anchor(c, aimed_segment_id));
    VANTAREL_TRY(check_anchor(aimed, boundary, side));

    // One query fetches the taken faces of the whole room on this side, so the tests below are map
    // lookups. A poster on the other side of the same wall does not count.
    const auto owners = VANTAREL_TRY(list_world_face_owners(c, aimed.room_id, json::wire_name(side)));
    if (const auto held = owners.find(aimed.id); held != owners.end())
        return fail(held->second == "source" ? ErrorKind::WallHasSourcePoster : ErrorKind::WallFaceOccupied);

    // Keyed by offset from the aimed cell, which lies at 0; a missing key is a place without a
    // usable wall cell.
    std::unordered_map<std::int32_t, std::string> candidates;
    if (boundary) {
        const auto size = VANTAREL_TRY(read_room_size(c, aimed.room_id));
        if (!size) return fail(ErrorKind::CorruptData);
        // The wall has one cell per unit of its length, so a width of 10 allows indexes 0 to 9 on
        // a North or South wall.
        const std::int64_t length = runs_along_x(boundary->side) ? size->width : size->depth;
        for (std::int32_t offset = -kNeighbourReach; offset <= kNeighbourReach; ++offset) {
            const std::int64_t index = std::int64_t{boundary->index} + offset;
            if (index < 0 || index >= length) continue;
            candidates.emplace(
                offset, format_boundary_segment_id(aimed.room_id, boundary->side, static_cast<std::int32_t>(index)));
        }
    } else {
        const bool horizontal = aimed.orientation == PlanSegmentOrientation::Horizontal;
        const std::int64_t along = horizontal ? aimed.grid_x : aimed.grid_z;
        // Gaps need no handling of their own: a position the query does not return stays out of
        // the map and stops the free stretch there.
        const auto cells = VANTAREL_TRY(list_drawn_wall_cells_along(
            c, aimed.room_id, aimed.orientation, static_cast<std::int64_t>(horizontal ? aimed.grid_z : aimed.grid_x),
            along - kNeighbourReach, along + kNeighbourReach));
        for (const WallCellAlong& cell : cells)
            candidates.emplace(static_cast<std::int32_t>(cell.position - along), cell.id);
    }

    // A held aimed cell has already been turned away with its holder's error; this also stops the
    // case where offset 0 is not among the candidates.
    if (!anchor_wall_face_is_free(candidates, owners)) return fail(ErrorKind::InvalidPosterPlace);
    const auto free_at = [&](std::int32_t offset) {
        const auto found = candidates.find(offset);
        return found != candidates.end() && !owners.contains(found->second);
    };
    // Both walks stop at the first offset that is missing or held, so low to high is one unbroken
    // free stretch around the aimed cell, at widest -7 to 7.
    std::int32_t low = 0;
    while (low >= -(kNeighbourReach - 1) && free_at(low - 1)) --low;
    std::int32_t high = 0;
    while (high <= kNeighbourReach - 1 && free_at(high + 1)) ++high;
    const std::int32_t count = std::min(high - low + 1, 8);
    // Centres the run, then keeps it inside the stretch. With -7 to 7 free, count is 8 and the
    // start -3, covering -3 to 4. With -2 to 7 free, low lifts the start to -2. With -7 to 1 free,
    // the upper end pulls it down to -6, so the run ends at 1.
    const std::int32_t start = std::min(high + 1 - count, std::max(low, -((count - 1) / 2)));
    const auto first = candidates.find(start);
    if (first == candidates.end()) return fail(ErrorKind::InvalidPosterPlace);
    // The run grows from its lowest cell, so the first face returned, the anchor, need not be the
    // aimed cell. No own poster is passed, so a face held by anyone is refused.
    return resolve_wall_face_run(c, first->second, side, count, std::nullopt);
}

// Ordinary posters are looked up first, so an id present in both tables would be answered as an
// ordinary one.
Result<PosterPlace> find_poster_room_and_revision(Connection& c, std::string_view poster_id) {
    if (auto normal = VANTAREL_TRY(read_wall_poster_place(c, poster_id)))
        return PosterPlace{PosterOwner::Normal, std::move(normal->room_id), normal->revision};
    if (auto mounted = VANTAREL_TRY(read_source_wall_poster_place(c, poster_id)))
        return PosterPlace{PosterOwner::Source, std::move(mounted->room_id), mounted->revision};
    return fail(ErrorKind::PosterNotFound);
}

Result<void> bump_poster_revision(Connection& c, PosterOwner owner, std::string_view poster_id,
                                  std::int64_t expected_revision) {
    const std::int64_t now = now_unix_millis();
    if (owner == PosterOwner::Normal) return raise_wall_poster_revision(c, poster_id, expected_revision, now);
    return raise_source_wall_poster_revision(c, poster_id, expected_revision, now);
}

// Joins on the poster's own segment and not on its face rows, so a poster over several cells
// counts once. Both subqueries share ?1, which is why a single bind is enough.
Result<std::int64_t> count_room_posters(Connection& c, std::string_view room_id) {
    auto count = VANTAREL_TRY(prepare(c,
                                      "SELECT (SELECT COUNT(*) FROM wall_posters AS p JOIN plan_segments AS seg ON "
                                      "seg.id = p.segment_id WHERE seg.room_id = ?1) + (SELECT COUNT(*) FROM "
                                      "source_wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id "
                                      "WHERE seg.room_id = ?1)"));
    count.bind(1, room_id);
    if (!VANTAREL_TRY(step(count))) return std::int64_t{0};
    return count.column_int64(0);
}

Result<void> write_poster_faces(Connection& c, PosterOwner owner, std::string_view poster_id, DoorSide side,
                                const std::vector<CoveredFace>& faces) {
    // The position in the vector becomes the ordinal, so the caller's order is what later reads
    // return, with the anchor at 0.
    std::vector<PosterFaceRow> rows;
    rows.reserve(faces.size());
    for (std::size_t ordinal = 0; ordinal < faces.size(); ++ordinal)
        rows.push_back(
            {faces[ordinal].segment_id, std::string(json::wire_name(side)), static_cast<std::int64_t>(ordinal)});
    return replace_poster_face_rows(c, poster_owner_text(owner), poster_id, rows);
}

}  // namespace vantarel::storage
