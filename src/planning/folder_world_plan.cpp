// Which folders get a room, the retries of the size search, and the checks an accepted plan passes.
#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "planning/folder_world.hpp"
#include "rules/generated_records.hpp"
#include "rules/grid_occupancy.hpp"
#include "rules/user_text.hpp"

namespace vantarel::planning {
namespace {

// Width limit handed to the room size search in plan_folder_world. A folder for which the search
// finds nothing within it starts without a room, in the hall.
constexpr std::int32_t kLargestRoomWidth = 93;
constexpr std::size_t kMaxLights = 14;
constexpr std::size_t kMaxPlacedElements = 100'000;

// One cell-long piece of a grid line. A horizontal edge runs from x to x + 1 on line z, a vertical
// one from z to z + 1 on line x, so two lines that merely cross share no edge.
struct UnitEdge {
    PlanSegmentOrientation orientation;
    std::int32_t x, z;
    friend bool operator==(const UnitEdge&, const UnitEdge&) = default;
};
struct UnitEdgeHash {
    std::size_t operator()(const UnitEdge& e) const noexcept {
        // Mixes in the orientation so that the two edges starting at one point do not share a
        // hash; equality decides in the end, so this only spreads the buckets.
        return rules::CellHash{}({e.x, e.z}) ^ (e.orientation == PlanSegmentOrientation::Vertical ? 0x5bd1e995u : 0u);
    }
};
using EdgeSet = std::unordered_set<UnitEdge, UnitEdgeHash>;

// k counts from the segment's start and stays below its span: a horizontal segment at (3, 5) with
// span 2 gives the edges (3, 5) and (4, 5).
UnitEdge unit_edge(const PlannedSegment& s, std::int32_t k) {
    return s.orientation == PlanSegmentOrientation::Horizontal ? UnitEdge{s.orientation, s.grid_x + k, s.grid_z}
                                                               : UnitEdge{s.orientation, s.grid_x, s.grid_z + k};
}

// Fills the two sets the cabinet checks read: all_edges takes segments of every kind, wall_edges
// only walls, since nothing else may back a cabinet.
Result<void> check_segments(const PlannedFolderWorld& w, EdgeSet& all_edges, EdgeSet& wall_edges) {
    for (const PlannedSegment& s : w.segments) {
        if (s.span < 1 || s.grid_x < 0 || s.grid_z < 0) return fail(ErrorKind::InvalidPosition);
        const bool vertical = s.orientation == PlanSegmentOrientation::Vertical;
        // A line may lie on the far border, so its fixed coordinate and its end may equal the
        // width or depth. In a grid 20 wide, a horizontal segment at x 18 fits with span 2 but not
        // with span 3. The sum is taken in 64 bits so a huge span cannot overflow, and passing
        // here also bounds the loop below.
        if (vertical ? (s.grid_x > w.grid_width || std::int64_t{s.grid_z} + s.span > w.grid_depth)
                     : (s.grid_z > w.grid_depth || std::int64_t{s.grid_x} + s.span > w.grid_width))
            return fail(ErrorKind::InvalidPosition);
        for (std::int32_t k = 0; k < s.span; ++k) {
            // An edge belongs to one segment only, whatever the kinds, so overlapping segments
            // fail even when they lie on the same line and differ in length.
            if (!all_edges.insert(unit_edge(s, k)).second) return fail(ErrorKind::PlanElementOccupied);
            if (s.kind == PlanSegmentKind::Wall) wall_edges.insert(unit_edge(s, k));
        }
    }
    return {};
}

// A cabinet needs a wall along all four cells of its back; the border of the grid counts as one.
// With one quarter turn at (5, 2) it fills x 5, z 2 to 5, so the vertical edges at x 6 for z 2 to
// 5 must all be walls, unless the grid is 6 wide.
bool backed_by_wall(const CabinetSlot& c, const PlannedFolderWorld& w, const EdgeSet& walls) {
    const auto covered = [&](PlanSegmentOrientation o, std::int32_t x, std::int32_t z, bool along_x) {
        for (std::int32_t k = 0; k < 4; ++k)
            if (!walls.contains(along_x ? UnitEdge{o, x + k, z} : UnitEdge{o, x, z + k})) return false;
        return true;
    };
    switch (c.rotation_quarter_turns) {
    case 0: return c.grid_z == 0 || covered(PlanSegmentOrientation::Horizontal, c.grid_x, c.grid_z, true);
    case 1:
        return c.grid_x + 1 == w.grid_width || covered(PlanSegmentOrientation::Vertical, c.grid_x + 1, c.grid_z, false);
    case 2:
        return c.grid_z + 1 == w.grid_depth ||
               covered(PlanSegmentOrientation::Horizontal, c.grid_x, c.grid_z + 1, true);
    case 3: return c.grid_x == 0 || covered(PlanSegmentOrientation::Vertical, c.grid_x, c.grid_z, false);
    default: return false;
    }
}

bool access_in_front(const CabinetSlot& c) {
    // Step towards the front for each quarter turn, the side opposite the one backed_by_wall
    // tests. The range check must come before this table is indexed.
    static constexpr Cell kFront[] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    if (c.rotation_quarter_turns < 0 || c.rotation_quarter_turns > 3) return false;
    const Cell f = kFront[c.rotation_quarter_turns];
    const auto cells = cabinet_footprint_cells(c);
    const auto is_cabinet_cell = [&](Cell x) { return std::find(cells.begin(), cells.end(), x) != cells.end(); };
    // Each access cell has to be one or two steps ahead of some cabinet cell. For an unturned
    // cabinet at (5, 2), cell (6, 4) passes because two steps back is (6, 2).
    return std::all_of(c.access_cells.begin(), c.access_cells.end(), [&](Cell a) {
        return is_cabinet_cell({a.x - f.x, a.z - f.z}) || is_cabinet_cell({a.x - 2 * f.x, a.z - 2 * f.z});
    });
}

// The container check of one cabinet against the grid, every segment and the cabinets before it. A line
// runs through a cabinet's inside exactly when it covers one of the unit edges between its cells.
Result<void> check_cabinet_position(const CabinetSlot& c, const PlannedFolderWorld& w, const EdgeSet& edges,
                                    const CellGrid& earlier_cabinets) {
    if (c.rotation_quarter_turns < 0 || c.rotation_quarter_turns > 3) return fail(ErrorKind::InvalidCabinetPlacement);
    const bool turned = c.rotation_quarter_turns % 2 != 0;
    // Held in 64 bits so that the sums in the bounds test cannot overflow for a large stored
    // position.
    const std::int64_t cw = turned ? 1 : 4, cd = turned ? 4 : 1;
    if (c.grid_x < 0 || c.grid_z < 0 || c.grid_x + cw > w.grid_width || c.grid_z + cd > w.grid_depth)
        return fail(ErrorKind::InvalidCabinetPlacement);
    // Four cells have three edges between them: an unturned cabinet at (5, 2) is refused if a
    // vertical edge at x 6, 7 or 8 on z 2 is in use.
    for (std::int32_t k = 1; k < 4; ++k) {
        const UnitEdge inside = turned ? UnitEdge{PlanSegmentOrientation::Horizontal, c.grid_x, c.grid_z + k}
                                       : UnitEdge{PlanSegmentOrientation::Vertical, c.grid_x + k, c.grid_z};
        if (edges.contains(inside)) return fail(ErrorKind::InvalidCabinetPlacement);
    }
    for (Cell cell : cabinet_footprint_cells(c))
        if (earlier_cabinets.contains(cell.x, cell.z)) return fail(ErrorKind::InvalidCabinetPlacement);
    return {};
}

// Tests run from the cheap to the dependent: the size limits come first because the cell grid is
// allocated from them, and the edge sets must be filled before the cabinets are looked at.
Result<void> check_plan(const ScannedFolderTree& tree, const PlannedFolderWorld& w) {
    if (w.grid_width < 10 || w.grid_width > 200 || w.grid_depth < 10 || w.grid_depth > 200)
        return fail(ErrorKind::InvalidWorldSize);
    if (w.lights.empty() || w.lights.size() > kMaxLights) return fail(ErrorKind::LightLimitReached);
    if (w.landing_grid_x >= w.grid_width || w.landing_grid_z >= w.grid_depth) return fail(ErrorKind::InvalidPosition);
    EdgeSet edges, wall_edges;
    if (auto r = check_segments(w, edges, wall_edges); !r) return r;

    CellGrid cabinet_cells(w.grid_width, w.grid_depth);
    std::vector<records::StorageContainerDto> cabinet_records;
    for (std::size_t i = 0; i < w.cabinets.size(); ++i) {
        const CabinetSlot& c = w.cabinets[i];
        if (!backed_by_wall(c, w, wall_edges) || !access_in_front(c)) return fail(ErrorKind::InvalidCabinetPlacement);
        if (auto r = check_cabinet_position(c, w, edges, cabinet_cells); !r) return r;
        // Entered only after the cabinet has passed its own test, otherwise it would collide with
        // itself.
        for (Cell cell : cabinet_footprint_cells(c)) cabinet_cells.insert(cell.x, cell.z);
        cabinet_records.push_back(planned_cabinet_record(c, i));
    }

    std::vector<rules::PlanSegmentPlacement> segments;
    segments.reserve(w.segments.size());
    for (const PlannedSegment& s : w.segments) segments.push_back({s.grid_x, s.grid_z, s.span, s.orientation});
    rules::GridOccupancy occupancy = rules::GridOccupancy::build(segments, cabinet_records);
    std::vector<rules::BoxPlacement> accepted;
    accepted.reserve(w.boxes.size());
    // Boxes are tried in plan order, each against the ones already accepted, so the order of the
    // list is part of the plan.
    for (const PlannedBox& box : w.boxes) {
        if (box.entry >= tree.nodes.size()) return fail(ErrorKind::CorruptData);
        const rules::BoxPlacement p{box.grid_x, box.grid_y, box.grid_z, box.rotation_quarter_turns, box.size};
        if (auto r = occupancy.try_place(p, {w.grid_width, w.grid_depth}, accepted, segments, cabinet_records); !r)
            return r;
        accepted.push_back(p);
    }

    rules::CellSet covered = rules::collect_occupied_cells(accepted);
    for (const CabinetSlot& c : w.cabinets)
        for (Cell cell : cabinet_footprint_cells(c)) covered.insert(cell);
    // At most 75 percent of the floor may be covered, with a cell counted once however many boxes
    // stand on it. On a 20 by 10 grid 150 cells pass (15000 against 15000) and 151 do not.
    if (std::uint64_t{covered.size()} * 100 > std::uint64_t(w.grid_width) * std::uint64_t(w.grid_depth) * 75)
        return fail(ErrorKind::FolderWorldTooLarge);

    for (const PlannedFloorLine& l : w.floor_lines) {
        // Floor lines end on grid lines, not in cells, so a coordinate equal to the width or depth
        // is still inside.
        const auto in_x = [&](std::int32_t x) { return x >= 0 && x <= w.grid_width; };
        const auto in_z = [&](std::int32_t z) { return z >= 0 && z <= w.grid_depth; };
        if (!in_x(l.start_grid_x) || !in_x(l.end_grid_x) || !in_z(l.start_grid_z) || !in_z(l.end_grid_z) ||
            (l.start_grid_x == l.end_grid_x && l.start_grid_z == l.end_grid_z))
            return fail(ErrorKind::InvalidPosition);
        if (auto colour = rules::validate_hex_color(l.color); !colour) return Unexpected(std::move(colour).error());
    }
    if (w.segments.size() + w.lights.size() + w.cabinets.size() + w.boxes.size() + w.floor_lines.size() >
        kMaxPlacedElements)
        return fail(ErrorKind::WorldLoadTooLarge);
    return check_folder_world_reachable(w);
}

// Pairs each child's node index with its size, in child order. The indices are used unchecked, so
// plan_folder_world validates them before the first call.
std::vector<LayoutEntry> room_entries(const ScannedFolderTree& tree, const ScannedRoom& room) {
    std::vector<LayoutEntry> out;
    for (std::size_t i : room.child_nodes) out.push_back({i, tree.nodes[i].size});
    return out;
}

}  // namespace

Result<PlannedFolderWorld> plan_folder_world(const ScannedFolderTree& tree, std::int64_t now) {
    // A fresh cache per call, so nothing is reused between plans; callers that plan repeatedly can
    // pass their own to the overload below.
    PlanningCache cache;
    return plan_folder_world(tree, now, cache);
}

Result<PlannedFolderWorld> plan_folder_world(const ScannedFolderTree& tree, std::int64_t now, PlanningCache& cache) {
    std::size_t normal = 0;
    // Indices are still unchecked here, hence the bounds test; an index out of range is skipped
    // now and reported as CorruptData further down.
    for (const auto* list : {&tree.top_level_files, &tree.collapsed_folders, &tree.extra_nodes})
        for (std::size_t i : *list)
            if (i < tree.nodes.size() && tree.nodes[i].size == BoxSize::Normal) ++normal;
    // Refuses early, before any search, when the hall cannot hold enough cabinets. Sixteen boxes
    // go to a cabinet, rounded up: 16 need one, 17 need two. Up to seven boxes are exempt.
    if (normal > 7 && (normal + 15) / 16 > static_cast<std::size_t>(kMaxHallCabinets))
        return fail(ErrorKind::FolderWorldTooLarge);
    for (const auto* list : {&tree.top_level_files, &tree.collapsed_folders, &tree.extra_nodes})
        for (std::size_t i : *list)
            if (i >= tree.nodes.size()) return fail(ErrorKind::CorruptData);
    for (const ScannedRoom& room : tree.rooms) {
        if (room.folder_node >= tree.nodes.size()) return fail(ErrorKind::CorruptData);
        for (std::size_t i : room.child_nodes)
            if (i >= tree.nodes.size()) return fail(ErrorKind::CorruptData);
    }

    const std::size_t folders = tree.rooms.size();
    std::vector<bool> in_hall(folders, false);
    for (std::size_t i = 0; i < folders; ++i)
        in_hall[i] = !cache.room_sizes.search(room_entries(tree, tree.rooms[i]), i, kLargestRoomWidth);

    // The folders with the most entries (the later one first on a tie) lose their rooms first.
    const auto most_entries_first = [&](std::size_t a, std::size_t b) {
        const std::size_t ea = tree.rooms[a].child_nodes.size(), eb = tree.rooms[b].child_nodes.size();
        return ea != eb ? ea > eb : a > b;
    };
    std::vector<std::size_t> with_room;
    for (std::size_t i = 0; i < folders; ++i)
        if (!in_hall[i]) with_room.push_back(i);
    if (with_room.size() > static_cast<std::size_t>(kMaxFolderRooms)) {
        std::stable_sort(with_room.begin(), with_room.end(), most_entries_first);
        // Only the excess moves to the hall: with three rooms over the limit, the first three in
        // the sorted order lose theirs.
        for (std::size_t k = 0; k < with_room.size() - kMaxFolderRooms; ++k) in_hall[with_room[k]] = true;
    }

    // Each failed search takes the room from one more folder, so the loop ends after at most one
    // search per folder plus one. A plan that was found but fails check_plan is returned as an
    // error and not retried.
    while (true) {
        auto world = search_world_size(tree, now, in_hall, cache);
        if (world) {
            if (auto checked = check_plan(tree, *world); !checked) return Unexpected(std::move(checked).error());
            return std::move(*world);
        }
        std::optional<std::size_t> drop;
        // Picks the folder that comes first in the same order as the sort above. With entry counts
        // 3, 5, 5 the choice moves from index 0 to 1 to 2, and index 2 is dropped.
        for (std::size_t i = 0; i < folders; ++i)
            if (!in_hall[i] && (!drop || !most_entries_first(*drop, i))) drop = i;
        if (!drop) return fail(ErrorKind::FolderWorldTooLarge);
        in_hall[*drop] = true;
    }
}

}  // namespace vantarel::planning
