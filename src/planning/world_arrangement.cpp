// The world size search: every width from 26 to 200, rooms packed in lanes beside the corridor, the
// central hall below them, the smallest world kept.
#include <algorithm>
#include <map>
#include <mutex>

#include "planning/colours.hpp"
#include "planning/folder_world.hpp"
#include "planning/name_order.hpp"
#include "rules/user_text.hpp"
#include "util/unicode.hpp"

namespace vantarel::planning {
namespace {

// The narrowest world leaves each lane 26 / 2 - 5 = 8 wide.
constexpr std::int32_t kMinWorldWidth = 26;
constexpr std::int32_t kMaxWorldSide = 200;
constexpr std::int32_t kMinHallDepth = 18;
// The last hall start that can still succeed: 180 + kMinHallDepth (18) + 2 closing rows gives 200,
// which is kMaxWorldSide. Change one of these and the others must follow.
constexpr std::int32_t kLastRowStart = 180;

enum class Lane { Left, Right };

// One room's place in a row. folder indexes tree.rooms; layout is borrowed from the planning cache
// and must stay valid until build_world reads it, while later widths go on asking the cache for
// layouts.
struct PlacedRoom {
    std::size_t folder = 0;
    const FolderRoomLayout* layout = nullptr;
    Lane lane = Lane::Left;
    std::int32_t x0 = 0;
};

// A strip of rooms across both lanes. The used widths include the gaps between rooms, and depth is
// that of the deepest room.
struct Row {
    std::vector<PlacedRoom> rooms;
    std::int32_t left_used = 0;
    std::int32_t right_used = 0;
    std::int32_t depth = 0;
    std::int32_t start = 0;
};

// The world of one width, before its hall depth is known.
struct WidthCandidate {
    std::int32_t width = 0;
    std::vector<const FolderRoomLayout*> layouts;  // per room, in folder order; entries as ordinals
    std::vector<Row> rows;
    std::int32_t hall_start = 0;
};

// Pairs each node index with its size. Hall layouts hand these node indices back in box.entry,
// while room layouts hold ordinals that build_world has to translate.
std::vector<LayoutEntry> entries_of(const ScannedFolderTree& tree, const std::vector<std::size_t>& indices) {
    std::vector<LayoutEntry> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back({i, tree.nodes[i].size});
    return out;
}

// Packs greedily in folder order: the left lane of the current row, then its right lane, then a
// new row, without returning to an earlier row. None as soon as one folder has no layout for the
// lane. At width 26 the lane is 8, left rooms start at x 2 and right rooms at x 16.
std::optional<WidthCandidate> pack_rooms(const std::vector<std::size_t>& folder_ids, const std::vector<bool>& in_hall,
                                         std::int32_t width, PlanningCache& cache) {
    WidthCandidate c;
    c.width = width;
    const std::int32_t lane = width / 2 - 5;
    // Leads from a position in c.layouts back to tree.rooms; the two numberings drift apart
    // because folders in the hall are skipped.
    std::vector<std::size_t> folders;
    for (std::size_t i = 0; i < folder_ids.size(); ++i) {
        if (in_hall[i]) continue;
        const FolderRoomLayout* layout = cache.room_sizes.best(folder_ids[i], lane);
        if (!layout) return std::nullopt;
        c.layouts.push_back(layout);
        folders.push_back(i);
    }
    c.rows.emplace_back();
    for (std::size_t k = 0; k < c.layouts.size(); ++k) {
        const FolderRoomLayout& room = *c.layouts[k];
        Row* row = &c.rows.back();
        // The gap of 2 is due only between rooms, so rooms of 8 and 10 exactly fill a lane of 20.
        const std::int32_t left_gap = row->left_used > 0 ? 2 : 0;
        const std::int32_t right_gap = row->right_used > 0 ? 2 : 0;
        if (row->left_used + left_gap + room.width <= lane) {
            row->rooms.push_back({folders[k], &room, Lane::Left, row->left_used + left_gap + 2});
            row->left_used += left_gap + room.width;
        } else if (row->right_used + right_gap + room.width <= lane) {
            row->rooms.push_back({folders[k], &room, Lane::Right, width / 2 + 3 + row->right_used + right_gap});
            row->right_used += right_gap + room.width;
        } else {
            c.rows.emplace_back();
            // Growing the vector may move its rows, so the pointer must be taken again. The room
            // goes in without a width test, relying on best() having kept it within the lane.
            row = &c.rows.back();
            row->rooms.push_back({folders[k], &room, Lane::Left, 2});
            row->left_used = room.width;
        }
        row->depth = std::max(row->depth, room.depth);
    }
    // With every folder in the hall the first row stays empty; dropping it leaves hall_start at 2.
    if (c.rows.back().rooms.empty()) c.rows.pop_back();
    // The 3 cells after each row hold its shared floor line at row_end + 1. Rows 6 and 8 deep
    // start at 2 and 11 and put the hall at 22.
    std::int32_t start = 2;
    for (Row& row : c.rows) {
        row.start = start;
        start = start + row.depth + 3;
    }
    c.hall_start = start;
    return c;
}

// Keeps the corridor, four columns wide, free over the whole depth, and widens it to seven columns
// in the last four rows, where people arrive. In a hall 26 wide and 18 deep that is columns 11 to
// 14, and columns 10 to 16 from row 14 on.
CellGrid hall_reserved_cells(std::int32_t width, std::int32_t depth) {
    CellGrid reserved(width, depth);
    for (std::int32_t z = 0; z < depth; ++z)
        for (std::int32_t x = width / 2 - 2; x <= width / 2 + 1; ++x) reserved.insert(x, z);
    for (std::int32_t z = depth - 4; z < depth; ++z)
        for (std::int32_t x = width / 2 - 3; x <= width / 2 + 3; ++x) reserved.insert(x, z);
    return reserved;
}

std::optional<FolderRoomLayout> layout_central_hall(std::span<const LayoutEntry> entries, std::int32_t width,
                                                    std::int32_t depth, LayoutFailure& failure) {
    return layout_folder_room(entries, width, depth, 8, hall_reserved_cells(width, depth), LayoutMode::CentralHall,
                              failure);
}

// The first hall depth from 18 up to `last` that holds the hall's entries, per width. A hall layout
// depends only on the width, the depth, the number of cabinets and the sizes of the floor boxes in order,
// and a layout that fails at a floor box fails for every list whose floor boxes begin with the same
// sizes; the size search repeats with ever more folders in the hall, so those failures are kept in the
// shared cache and later lists that begin the same way are refused without laying them out again.
class HallDepths {
public:
    // The entries must come in their final order, because floor_sizes_ spells out that order and
    // the shared failures are compared by it. The memo is held by reference and has to outlive
    // this object.
    HallDepths(std::vector<LayoutEntry> entries, HallFailureMemo& failures)
        : entries_(std::move(entries)), failures_(failures) {
        const auto normals = static_cast<std::size_t>(std::count_if(
            entries_.begin(), entries_.end(), [](const LayoutEntry& e) { return e.size == BoxSize::Normal; }));
        // Fewer than 8 normal boxes get no cabinet and stand on the floor. From 8 on there is one
        // cabinet per 16 begun: 8 and 16 need one, 17 needs two.
        cabinets_needed_ = normals < 8 ? 0 : (normals + 15) / 16;
        for (const LayoutEntry& e : entries_)
            if (cabinets_needed_ == 0 || e.size != BoxSize::Normal)
                floor_sizes_.push_back(static_cast<char>('0' + static_cast<int>(e.size)));
    }

    // Walks the depths upwards and resumes after the last one tried at this width, so a later call
    // with a larger limit repeats nothing. A depth found earlier but beyond the limit stays in the
    // memo and the answer is none.
    std::optional<std::pair<std::int32_t, FolderRoomLayout>> first_fit(std::int32_t width, std::int32_t last) {
        Memo& memo = memo_[width];
        while (!memo.found && memo.tried_up_to < last) {
            const std::int32_t m = std::max(kMinHallDepth, memo.tried_up_to + 1);
            // Recorded before the checks below, since each continue relies on it to reach the next
            // depth.
            memo.tried_up_to = m;
            // Too few wall slots can never hold the cabinets; the layout would refuse it first thing.
            if (cabinet_wall_slot_count(width, m, LayoutMode::CentralHall) < cabinets_needed_) continue;
            // Without cabinets a hall 18 deep has a bound of 2 * 18 + 16 = 52, so a list of 53
            // floor boxes moves on to depth 19 without a layout.
            if (floor_sizes_.size() > floor_box_bound(width, m)) continue;
            if (failures_.known_to_fail(width, m, cabinets_needed_, floor_sizes_)) continue;
            LayoutFailure failure;
            if (auto layout = layout_central_hall(entries_, width, m, failure)) {
                memo.found = {m, std::move(*layout)};
            } else {
                // A failure at floor box index 3 stores the first four sizes. One that came before
                // the floor boxes stores an empty prefix, which every list starts with, so this
                // width, depth and cabinet count is then refused for all lists.
                failures_.remember(
                    width, m, cabinets_needed_,
                    failure.before_floor_boxes ? std::string() : floor_sizes_.substr(0, failure.floor_box + 1));
            }
        }
        if (memo.found && memo.found->first <= last) return memo.found;
        return std::nullopt;
    }

private:
    struct Memo {
        // One below the smallest depth, so that the first round tries 18.
        std::int32_t tried_up_to = kMinHallDepth - 1;
        std::optional<std::pair<std::int32_t, FolderRoomLayout>> found;
    };
    // Every floor box needs a cell of its own that is free and next to the walkway. The walkway is the
    // corridor (whose two side columns give 2m such cells), the arrival block (at most 11 more) and, per
    // cabinet, four path rows across half the hall (at most `width` more each). A hall with more floor
    // boxes than that cannot hold them, which the layout would find out the slow way.
    std::size_t floor_box_bound(std::int32_t width, std::int32_t depth) const {
        // This may be too generous but must not be too small, or a depth that works would be
        // skipped.
        return 2 * static_cast<std::size_t>(depth) + 16 + cabinets_needed_ * (static_cast<std::size_t>(width) + 4);
    }

    std::vector<LayoutEntry> entries_;
    HallFailureMemo& failures_;
    std::size_t cabinets_needed_ = 0;
    std::string floor_sizes_;
    std::map<std::int32_t, Memo> memo_;
};

// Orders worlds by area, then depth, then width; a full tie is not better. Of 40 wide by 50 deep
// and 50 wide by 40 deep, both 2000, the second wins for its smaller depth.
bool better(std::int64_t area, std::int32_t depth, std::int32_t width, std::int64_t best_area, std::int32_t best_depth,
            std::int32_t best_width) {
    return area < best_area ||
           (area == best_area && (depth < best_depth || (depth == best_depth && width < best_width)));
}

// The box's entry must already be a tree node index here, and x and z world cells.
PlannedBox coloured_box(const ScannedFolderTree& tree, const FolderRoomBox& box, std::int32_t x, std::int32_t z,
                        std::int32_t rotation, std::int64_t now) {
    const ScannedNode& node = tree.nodes[box.entry];
    return {age_tinted_color(palette_color(node.category), node.modified_at, now),
            box.entry,
            x,
            box.grid_y,
            z,
            rotation,
            box.size};
}

// Turns the chosen candidate into world coordinates: row by row the walls, doors, contents and
// floor lines, then the hall, the lights and the arrival point. Cached layouts are read through
// const references and their boxes and cabinets copied before they are moved or mirrored.
PlannedFolderWorld build_world(const ScannedFolderTree& tree, std::int64_t now, const std::vector<bool>& in_hall,
                               const WidthCandidate& c, std::int32_t hall_depth, const FolderRoomLayout& hall) {
    PlannedFolderWorld world;
    const std::int32_t width = c.width;
    for (const Row& row : c.rows) {
        const std::int32_t row_end = row.start + row.depth;
        std::vector<std::int32_t> door_line_xs;
        for (const PlacedRoom& placed : row.rooms) {
            const FolderRoomLayout& room = *placed.layout;
            // Rooms are aligned at the far end of their row, so every door lies equally far from
            // the shared floor line. In a row from 2 to 10, a room 6 deep starts at z 4.
            const std::int32_t w = room.width, d = room.depth, x0 = placed.x0, z0 = row_end - d;
            const ScannedRoom& folder = tree.rooms[placed.folder];
            const FolderRoomColors colours = folder_room_colors(folder.dominant_category);
            const bool right = placed.lane == Lane::Right;
            // The first colour faces the smaller coordinate and the second the larger one, so
            // opposite walls take the exterior and interior colours in swapped order.
            for (std::int32_t x = x0; x < x0 + w; ++x)
                world.segments.push_back(plan_wall_piece(x, z0, PlanSegmentOrientation::Horizontal,
                                                         colours.exterior_wall, colours.interior_wall));
            for (std::int32_t x = x0; x < x0 + w; ++x)
                world.segments.push_back(plan_wall_piece(x, row_end, PlanSegmentOrientation::Horizontal,
                                                         colours.interior_wall, colours.exterior_wall));
            for (std::int32_t z = z0; z < row_end; ++z) {
                // The door goes in the wall facing the corridor: the west wall in the right lane,
                // the east wall in the left. It is 2 long and also covers row_end - 2, where the
                // wall piece is therefore left out.
                if (right && z == row_end - 3)
                    world.segments.push_back(
                        plan_folder_door(x0, z, folder.name, colours.exterior_door, colours.interior_door));
                else if (!(right && z == row_end - 2))
                    world.segments.push_back(plan_wall_piece(x0, z, PlanSegmentOrientation::Vertical,
                                                             colours.exterior_wall, colours.interior_wall));
                if (!right && z == row_end - 3)
                    world.segments.push_back(
                        plan_folder_door(x0 + w, z, folder.name, colours.interior_door, colours.exterior_door));
                else if (!(!right && z == row_end - 2))
                    world.segments.push_back(plan_wall_piece(x0 + w, z, PlanSegmentOrientation::Vertical,
                                                             colours.interior_wall, colours.exterior_wall));
            }
            // Contents, laid out with the door in the east wall; a right-lane room is mirrored.
            for (FolderRoomBox box : room.boxes) {
                // From the ordinal within the folder to the tree node index that coloured_box
                // needs.
                box.entry = folder.child_nodes[box.entry];
                std::int32_t x = box.grid_x, rotation = box.rotation_quarter_turns;
                if (right) {
                    const std::int32_t fw = records::turned_box_extent(box.size, box.rotation_quarter_turns).width;
                    // Mirroring turns the far edge into the near one, so the box's own width comes
                    // off too: in a room 8 wide, a box 2 wide at x 1 lands at 8 - 2 - 1 = 5.
                    x = w - fw - x;
                    rotation = (4 - rotation) % 4;
                }
                world.boxes.push_back(coloured_box(tree, box, x + x0, box.grid_z + z0, rotation, now));
            }
            for (CabinetSlot slot : room.cabinets) {
                if (right) {
                    // A cabinet extends 4 cells along x at an even rotation and 1 at an odd one.
                    // Its access cells are single cells, so they mirror with w - 1.
                    slot.grid_x = slot.rotation_quarter_turns % 2 == 0 ? w - 4 - slot.grid_x : w - 1 - slot.grid_x;
                    slot.rotation_quarter_turns = (4 - slot.rotation_quarter_turns) % 4;
                    for (Cell& a : slot.access_cells) a.x = w - 1 - a.x;
                }
                slot.grid_x += x0;
                slot.grid_z += z0;
                for (Cell& a : slot.access_cells) {
                    a.x += x0;
                    a.z += z0;
                }
                world.cabinets.push_back(slot);
            }
            // One step outside the door wall, on the corridor side.
            const std::int32_t xo = right ? x0 - 1 : x0 + w + 1;
            const PlannedFloorLine door_line{std::string(kFloorLineColor), xo, row_end - 2, xo, row_end + 1};
            if (std::find(world.floor_lines.begin(), world.floor_lines.end(), door_line) == world.floor_lines.end())
                world.floor_lines.push_back(door_line);
            door_line_xs.push_back(xo);
            world.rooms.push_back(
                {right ? Cell{x0, row_end - 3} : Cell{x0 + w - 1, row_end - 3}, Cell{x0 + w / 2, z0 + d / 2}, w * d});
        }
        // Starting from the corridor's middle makes the shared line reach it even when the row has
        // doors on one side only. At width 26, door lines at 11 and 15 give a line from 11 to 15.
        std::int32_t a = width / 2, b = width / 2;
        for (std::int32_t x : door_line_xs) {
            a = std::min(a, x);
            b = std::max(b, x);
        }
        plan_floor_line(world.floor_lines, {a, row_end + 1}, {b, row_end + 1});
    }

    // The hall spans the full width, so its layout is already right in x and only z moves by the
    // hall start.
    const std::int32_t b = c.hall_start, m = hall_depth;
    for (const FolderRoomBox& box : hall.boxes)
        world.boxes.push_back(coloured_box(tree, box, box.grid_x, box.grid_z + b, box.rotation_quarter_turns, now));
    for (CabinetSlot slot : hall.cabinets) {
        slot.grid_z += b;
        for (Cell& cell : slot.access_cells) cell.z += b;
        world.cabinets.push_back(slot);
    }
    world.grid_width = width;
    world.grid_depth = b + m + 2;

    world.lights.push_back({width / 2, b + m / 2});
    // Sorted as a copy, because world.rooms keeps the packing order. The largest rooms get the
    // lights left after the hall's, at most 13; equal areas go by door position, which keeps the
    // choice repeatable.
    std::vector<PlannedRoom> by_size = world.rooms;
    std::stable_sort(by_size.begin(), by_size.end(), [](const PlannedRoom& p, const PlannedRoom& q) {
        if (p.area != q.area) return p.area > q.area;
        if (p.door_cell.z != q.door_cell.z) return p.door_cell.z < q.door_cell.z;
        return p.door_cell.x < q.door_cell.x;
    });
    for (std::size_t i = 0; i < by_size.size() && i < 13; ++i) world.lights.push_back(by_size[i].centre);

    plan_floor_line(world.floor_lines, {width / 2, 1}, {width / 2, b + m});
    // From the grid to coordinates with their origin in the world's middle, taken at a cell's
    // centre. Width 26 gives 13.5 - 13 = 0.5, and width 27 gives 0. Hall start 22 and hall depth
    // 18 give an entry_z of 39.5 - 21 = 18.5.
    world.entry_x = width / 2 + 0.5 - width * 0.5;
    world.entry_z = (b + m - 1) + 0.5 - world.grid_depth * 0.5;
    world.entry_yaw = 0;
    world.landing_grid_x = width / 2 + 2;
    world.landing_grid_z = b + m - 1;
    // in_hall must have one flag per room of the tree, or the subtraction below miscounts.
    // Collapsed folders are not among tree.rooms and are added separately.
    const auto hall_folders = static_cast<std::uint64_t>(std::count(in_hall.begin(), in_hall.end(), true));
    world.room_count = tree.rooms.size() - hall_folders;
    world.hall_folder_count = hall_folders + tree.collapsed_folders.size();
    return world;
}

}  // namespace

// The cabinet count is part of the key because the same floor sizes beside a different number of
// cabinets make a different layout.
bool HallFailureMemo::known_to_fail(std::int32_t width, std::int32_t depth, std::size_t cabinets,
                                    const std::string& floor_sizes) {
    std::lock_guard lock(mutex_);
    auto it = failing_.find({width, depth, cabinets});
    if (it == failing_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::string& prefix) { return floor_sizes.starts_with(prefix); });
}

// The lock is not held between the query and this call, so two searches sharing the memo may store
// the same prefix twice; the answer stays the same.
void HallFailureMemo::remember(std::int32_t width, std::int32_t depth, std::size_t cabinets,
                               std::string failing_prefix) {
    std::lock_guard lock(mutex_);
    failing_[{width, depth, cabinets}].push_back(std::move(failing_prefix));
}

PlannedSegment plan_wall_piece(std::int32_t x, std::int32_t z, PlanSegmentOrientation orientation,
                               const std::string& negative, const std::string& positive) {
    return {average_colors(negative, positive),
            negative,
            positive,
            std::nullopt,
            x,
            z,
            1,
            orientation,
            PlanSegmentKind::Wall};
}

// A folder name that fails the label rules is shown as it is, cut to 60 scalars. The piece covers
// z and z + 1.
PlannedSegment plan_folder_door(std::int32_t x, std::int32_t z, const std::string& folder_name,
                                const std::string& negative, const std::string& positive) {
    auto label = rules::validate_door_label(std::string_view(folder_name));
    std::optional<std::string> text =
        label ? std::move(*label) : std::optional<std::string>(std::string(util::truncate_scalars(folder_name, 60)));
    return {average_colors(negative, positive),
            negative,
            positive,
            std::move(text),
            x,
            z,
            2,
            PlanSegmentOrientation::Vertical,
            PlanSegmentKind::Door};
}

void plan_floor_line(std::vector<PlannedFloorLine>& lines, Cell a, Cell b) {
    if (a == b) return;
    // Puts the ends in one order, by x and then z, so that a line drawn from either end is found
    // as the same line below.
    if (b.x < a.x || (b.x == a.x && b.z < a.z)) std::swap(a, b);
    const PlannedFloorLine line{std::string(kFloorLineColor), a.x, a.z, b.x, b.z};
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return;
    lines.push_back(line);
}

// Tries the widths in rising order and keeps the best world; none when no width holds both the
// rooms and the hall.
std::optional<PlannedFolderWorld> search_world_size(const ScannedFolderTree& tree, std::int64_t now,
                                                    const std::vector<bool>& in_hall, PlanningCache& cache) {
    // The hall: the loose top-level entries and the folders without a room, in folder-world order.
    std::vector<std::size_t> hall_nodes;
    for (const auto* list : {&tree.top_level_files, &tree.collapsed_folders, &tree.extra_nodes})
        hall_nodes.insert(hall_nodes.end(), list->begin(), list->end());
    for (std::size_t i = 0; i < tree.rooms.size(); ++i)
        if (in_hall[i]) hall_nodes.push_back(tree.rooms[i].folder_node);
    {
        // Names are lowercased once here rather than in every comparison. Folders come before
        // files, and the resulting order decides both the hall layout and the prefixes of its
        // stored failures.
        std::vector<std::pair<std::size_t, std::string>> keyed;
        for (std::size_t n : hall_nodes) keyed.emplace_back(n, util::lowercase_full(tree.nodes[n].source.display_name));
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& p, const auto& q) {
            const bool pf = tree.nodes[p.first].is_file, qf = tree.nodes[q.first].is_file;
            if (pf != qf) return !pf;
            return compare_lowered_naturally(p.second, q.second) < 0;
        });
        hall_nodes.clear();
        // Sorting brings a node listed twice next to itself, and the repeat is dropped.
        for (const auto& k : keyed)
            if (hall_nodes.empty() || hall_nodes.back() != k.first) hall_nodes.push_back(k.first);
    }
    HallDepths hall(entries_of(tree, hall_nodes), cache.hall_failures);
    std::vector<std::size_t> folder_ids;
    folder_ids.reserve(tree.rooms.size());
    // Folders in the hall are interned as well, so that folder_ids keeps the same indices as
    // tree.rooms and in_hall.
    for (const ScannedRoom& room : tree.rooms)
        folder_ids.push_back(cache.room_sizes.intern(entries_of(tree, room.child_nodes)));

    std::optional<WidthCandidate> best;
    std::int32_t best_hall_depth = 0;
    std::optional<FolderRoomLayout> best_hall;
    std::int64_t best_area = 0;
    std::int32_t best_depth = 0;
    for (std::int32_t width = kMinWorldWidth; width <= kMaxWorldSide; ++width) {
        auto candidate = pack_rooms(folder_ids, in_hall, width, cache);
        if (!candidate || candidate->hall_start > kLastRowStart) continue;
        const std::int32_t b = candidate->hall_start;
        // A world of this width is at least b + 18 + 2 deep; one that cannot beat the best is not laid out.
        if (best && std::int64_t{width} * (b + kMinHallDepth + 2) > best_area) continue;
        // The limit keeps the whole world within 200: a hall starting at 22 may be 176 deep, plus
        // the 2 closing rows.
        auto fit = hall.first_fit(width, kMaxWorldSide - 2 - b);
        if (!fit) continue;
        const std::int32_t depth = b + fit->first + 2;
        const std::int64_t area = std::int64_t{width} * depth;
        // An equal area can still win here: a later, wider world is then shallower. That is why
        // the early skip above drops only strictly larger areas.
        if (!best || better(area, depth, width, best_area, best_depth, best->width)) {
            best = std::move(candidate);
            best_hall_depth = fit->first;
            best_hall = std::move(fit->second);
            best_area = area;
            best_depth = depth;
        }
    }
    if (!best) return std::nullopt;
    return build_world(tree, now, in_hall, *best, best_hall_depth, *best_hall);
}

}  // namespace vantarel::planning
