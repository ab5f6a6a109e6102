/*
 * Places a folder's boxes in a room of given size and searches for the smallest room that takes
 * them. The layout first picks wall cabinets, then marks walkways that join their access cells to
 * the main path, and finally sets the remaining boxes on free floor beside a walkway. The size
 * search runs that layout for growing depths at each width and remembers the results per sequence
 * of box sizes. Callers either use the one-step search, which returns a copy with their own
 * entries filled in, or intern a sequence first and then ask for its best layout by id.
 */
#include "planning/room_layout.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

namespace vantarel::planning {
namespace {

constexpr std::int32_t kMaxRoomDepth = 190;
constexpr std::int32_t kMinRoomSide = 8;

// The room's outline as x, z, span and orientation. Walls lie on cell borders, so the south and
// east ones sit at d and w, one past the last cell.
std::array<rules::PlanSegmentPlacement, 4> boundary_walls(std::int32_t w, std::int32_t d) {
    using records::PlanSegmentOrientation;
    return {{{0, 0, w, PlanSegmentOrientation::Horizontal},
             {0, d, w, PlanSegmentOrientation::Horizontal},
             {0, 0, d, PlanSegmentOrientation::Vertical},
             {w, 0, d, PlanSegmentOrientation::Vertical}}};
}

// Feeds only the starting depth of the size search. Normal boxes count as 0, although they too
// stand on the floor when there are too few of them for a cabinet.
std::int32_t floor_need(BoxSize size) {
    switch (size) {
    case BoxSize::Normal: return 0;
    case BoxSize::High: return 1;
    default: return 2;
    }
}

// Only neighbouring repeats collapse: entries 3, 3, 5, 3 become 3, 5, 3. Layout ordinals are
// positions in this shortened list, so code that maps them back must shorten the same way.
std::vector<LayoutEntry> without_consecutive_duplicates(std::span<const LayoutEntry> entries) {
    std::vector<LayoutEntry> out;
    out.reserve(entries.size());
    for (const LayoutEntry& e : entries)
        if (out.empty() || out.back().entry != e.entry) out.push_back(e);
    return out;
}

}  // namespace

records::StorageContainerDto planned_cabinet_record(const CabinetSlot& slot, std::size_t number) {
    records::StorageContainerDto c;
    c.id = "planned-cabinet-" + std::to_string(number);
    c.room_id = "planned-folder-world";
    c.kind = records::StorageContainerKind::Cabinet;
    c.grid_x = slot.grid_x;
    c.grid_z = slot.grid_z;
    c.rotation_quarter_turns = slot.rotation_quarter_turns;
    c.revision = 1;
    return c;
}

// Gives the number of slots cabinet_wall_slots would list, without building them. The two must
// change together, because callers reject a room on this count alone. It is an upper limit: slots
// near a corner can exclude each other.
std::size_t cabinet_wall_slot_count(std::int32_t w, std::int32_t d, LayoutMode mode) {
    const std::int32_t s = mode == LayoutMode::FolderRoom ? 1 : 2;
    // Positions p = start, start + 5, ... with p + 4 < limit.
    const auto run = [](std::int32_t start, std::int32_t limit) -> std::size_t {
        // For start 1 and limit 11 this is (11 - 5 - 1) / 5 + 1 = 2, the positions 1 and 6. With
        // limit 10 it is 1.
        return start + 4 < limit ? static_cast<std::size_t>((limit - 5 - start) / 5 + 1) : 0;
    };
    std::size_t n = 2 * run(s, d);
    if (mode == LayoutMode::FolderRoom) n += 2 * run(1, w);
    return n;
}

// The order of the list decides which walls fill first: north, west, east, then south. The central
// hall uses just the west and east walls and starts them one cell further in.
std::vector<CabinetSlot> cabinet_wall_slots(std::int32_t w, std::int32_t d, LayoutMode mode) {
    std::vector<CabinetSlot> slots;
    const std::int32_t s = mode == LayoutMode::FolderRoom ? 1 : 2;
    const auto along_x = [&](std::int32_t z, std::int32_t rotation, std::int32_t row1, std::int32_t row2) {
        // A cabinet covers 4 cells and the step is 5, which leaves one cell between neighbours.
        // The limit also keeps the last cell of the wall free.
        for (std::int32_t x = 1; x + 4 < w; x += 5) {
            CabinetSlot slot{{}, x, z, rotation};
            // Indexes 0 to 3 are the row right in front of the cabinet, 4 to 7 the row behind that
            // one.
            for (int k = 0; k < 4; ++k) {
                slot.access_cells[k] = {x + k, row1};
                slot.access_cells[4 + k] = {x + k, row2};
            }
            slots.push_back(slot);
        }
    };
    const auto along_z = [&](std::int32_t x, std::int32_t rotation, std::int32_t col1, std::int32_t col2) {
        for (std::int32_t z = s; z + 4 < d; z += 5) {
            CabinetSlot slot{{}, x, z, rotation};
            for (int k = 0; k < 4; ++k) {
                slot.access_cells[k] = {col1, z + k};
                slot.access_cells[4 + k] = {col2, z + k};
            }
            slots.push_back(slot);
        }
    };
    if (mode == LayoutMode::FolderRoom) along_x(0, 0, 1, 2);
    along_z(0, 3, 1, 2);
    along_z(w - 1, 1, w - 2, w - 3);
    if (mode == LayoutMode::FolderRoom) along_x(d - 1, 2, d - 2, d - 3);
    return slots;
}

// An odd rotation runs along z, an even one along x. The cells always extend from the slot's grid
// position in the positive direction, whichever way the cabinet faces.
std::array<Cell, 4> cabinet_footprint_cells(const CabinetSlot& s) {
    std::array<Cell, 4> cells;
    for (int k = 0; k < 4; ++k)
        cells[k] = s.rotation_quarter_turns % 2 != 0 ? Cell{s.grid_x, s.grid_z + k} : Cell{s.grid_x + k, s.grid_z};
    return cells;
}

// Cells beyond the room edge simply count as absent, so a rectangle against a wall needs no
// special case.
bool footprint_ring_touches(const rules::FloorRect& r, const CellGrid& cells) {
    for (std::int64_t x = r.x; x < r.x + r.width; ++x)
        if (cells.contains(x, r.z - 1) || cells.contains(x, r.z + r.depth)) return true;
    for (std::int64_t z = r.z; z < r.z + r.depth; ++z)
        if (cells.contains(r.x - 1, z) || cells.contains(r.x + r.width, z)) return true;
    return false;
}

// The block lies in the south-east corner: in an 8 x 8 room it is x 5 to 7 and z 4 to 7. In a
// smaller room the cells that fall outside are ignored by the grid.
CellGrid door_reserved_cells(std::int32_t w, std::int32_t d) {
    CellGrid reserved(w, d);
    for (std::int32_t x = w - 3; x < w; ++x)
        for (std::int32_t z = d - 4; z < d; ++z) reserved.insert(x, z);
    return reserved;
}

std::optional<FolderRoomLayout> layout_folder_room(std::span<const LayoutEntry> given, std::int32_t w, std::int32_t d,
                                                   std::size_t threshold, const CellGrid& reserved, LayoutMode mode) {
    LayoutFailure ignored;
    return layout_folder_room(given, w, d, threshold, reserved, mode, ignored);
}

std::optional<FolderRoomLayout> layout_folder_room(std::span<const LayoutEntry> given, std::int32_t w, std::int32_t d,
                                                   std::size_t threshold, const CellGrid& reserved, LayoutMode mode,
                                                   LayoutFailure& failure) {
    // The default value means "before any floor box", which is right for every early return up to
    // the floor stage.
    failure = {};
    if (w < 1 || d < 1) return std::nullopt;
    const std::vector<LayoutEntry> entries = without_consecutive_duplicates(given);
    std::vector<std::size_t> normals;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size == BoxSize::Normal) normals.push_back(i);
    // A cabinet holds 16 boxes, 4 along on 4 levels, so 16 normal boxes need 1 cabinet and 17 need
    // 2. Below the threshold none is used and the normal boxes go to the floor.
    const std::size_t needed = normals.size() < threshold ? 0 : (normals.size() + 15) / 16;
    if (cabinet_wall_slot_count(w, d, mode) < needed) return std::nullopt;

    const rules::RoomSize room{w, d};
    const auto walls = boundary_walls(w, d);
    // Starting from the reserved cells keeps cabinets and floor boxes off them.
    CellGrid blocked = reserved;
    std::vector<CabinetSlot> chosen;
    std::vector<records::StorageContainerDto> chosen_records;
    if (needed > 0) {
        for (const CabinetSlot& slot : cabinet_wall_slots(w, d, mode)) {
            if (chosen.size() == needed) break;
            const auto cells = cabinet_footprint_cells(slot);
            // Access cells must be free as well as the footprint, so two cabinets never share one.
            // In a folder room the first north and first west slot both want cell (1, 1), and the
            // north one wins by coming first.
            if (std::any_of(cells.begin(), cells.end(), [&](Cell c) { return blocked.contains(c.x, c.z); }) ||
                std::any_of(slot.access_cells.begin(), slot.access_cells.end(),
                            [&](Cell c) { return blocked.contains(c.x, c.z); }))
                continue;
            auto record = planned_cabinet_record(slot, chosen.size());
            // The cabinets accepted so far are passed along, so each candidate is checked against
            // them too.
            if (!rules::validate_container_placement(record, room, {}, walls, chosen_records)) continue;
            for (Cell c : cells) blocked.insert(c.x, c.z);
            for (Cell c : slot.access_cells) blocked.insert(c.x, c.z);
            chosen.push_back(slot);
            chosen_records.push_back(std::move(record));
        }
        if (chosen.size() < needed) return std::nullopt;
    }

    // The main path is rows d - 3 and d - 2 in a folder room, and the two middle columns from z =
    // 1 in the hall.
    CellGrid walkway = reserved;
    if (mode == LayoutMode::FolderRoom) {
        for (std::int32_t x = 0; x < w; ++x) {
            walkway.insert(x, d - 3);
            walkway.insert(x, d - 2);
        }
    } else {
        for (std::int32_t z = 1; z < d; ++z) {
            walkway.insert(w / 2, z);
            if (w > 1) walkway.insert(w / 2 - 1, z);
        }
    }
    for (const CabinetSlot& slot : chosen)
        for (Cell a : slot.access_cells) {
            walkway.insert(a.x, a.z);
            if (mode == LayoutMode::FolderRoom) {
                // Runs straight along the column from the access cell to row d - 3. With d = 12
                // and an access cell at z = 1 this marks z 1 to 9.
                for (std::int32_t z = std::min(a.z, d - 3); z <= std::max(a.z, d - 3); ++z) walkway.insert(a.x, z);
            } else {
                // In the hall the link runs along the row to the middle column instead.
                for (std::int32_t x = std::min(a.x, w / 2); x <= std::max(a.x, w / 2); ++x) walkway.insert(x, a.z);
            }
        }
    // The walkway joins the blocked cells only now, so it had no influence on which cabinets were
    // chosen.
    for (std::int32_t z = 0; z < d; ++z)
        for (std::int32_t x = 0; x < w; ++x)
            if (walkway.contains(x, z)) blocked.insert(x, z);

    FolderRoomLayout layout;
    layout.width = w;
    layout.depth = d;
    std::vector<bool> in_cabinet(entries.size(), false);
    if (needed > 0) {
        // Each goes to its own shelf place of a chosen cabinet: a normal box in a cabinet's row at level 0
        // to 3, carried by the cabinet and clear of every other place, which the placement check always
        // accepts.
        for (std::size_t k = 0; k < normals.size(); ++k) {
            // Fills one cabinet before the next, and each level before the one above. Box k = 21
            // goes to cabinet 1, place 1 along, level 1.
            const CabinetSlot& cabinet = chosen[k / 16];
            const auto along = static_cast<std::int32_t>(k % 4);
            const bool turned = cabinet.rotation_quarter_turns % 2 != 0;
            layout.boxes.push_back({entries[normals[k]].entry, turned ? cabinet.grid_x : cabinet.grid_x + along,
                                    static_cast<std::int32_t>((k / 4) % 4),
                                    turned ? cabinet.grid_z + along : cabinet.grid_z, cabinet.rotation_quarter_turns,
                                    BoxSize::Normal});
            in_cabinet[normals[k]] = true;
        }
    }

    // Floor boxes, first free position in row order. Cells only ever become occupied, so the first
    // position for a footprint shape never moves backwards: each shape resumes where it last stopped.
    // A free footprint (the walkway is blocked) touches the walkway exactly when one of its own cells
    // has a walkway neighbour, so those cells are marked once.
    CellGrid occupied(w, d), next_to_walkway(w, d);
    for (std::int32_t z = 0; z < d; ++z)
        for (std::int32_t x = 0; x < w; ++x)
            if (walkway.contains(x - 1, z) || walkway.contains(x + 1, z) || walkway.contains(x, z - 1) ||
                walkway.contains(x, z + 1))
                next_to_walkway.insert(x, z);
    // Only positions whose footprint holds a free cell next to the walkway can take a box; per footprint
    // shape these are listed once, in row order, and scanned with a resume point.
    struct ShapeScan {
        std::vector<std::int64_t> positions;  // z * w + x, ascending
        // Index of the position to try next; it never decreases.
        std::size_t next = 0;
    };
    std::map<std::pair<std::int64_t, std::int64_t>, ShapeScan> scans;  // (width, depth) -> scan
    std::size_t floor_box = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (in_cabinet[i]) continue;
        // Counts floor boxes only, since this is the number a failure reports.
        const std::size_t this_floor_box = floor_box++;
        const records::BoxExtent e = records::box_extent(entries[i].size);
        // The key is the footprint, so different box sizes with the same width and depth share one
        // list and one resume point.
        auto [it, fresh] = scans.try_emplace({e.width, e.depth});
        ShapeScan& scan = it->second;
        if (fresh) {
            for (std::int32_t z = 0; z < d; ++z)
                for (std::int32_t x = 0; x < w; ++x) {
                    if (!next_to_walkway.contains(x, z) || blocked.contains(x, z)) continue;
                    // Lists every position whose footprint would cover this cell. For a 2 x 2 box
                    // and cell (5, 5) those are x 4 to 5 and z 4 to 5.
                    for (std::int64_t dz = 0; dz < e.depth; ++dz)
                        for (std::int64_t dx = 0; dx < e.width; ++dx) {
                            const std::int64_t px = x - dx, pz = z - dz;
                            if (px >= 0 && pz >= 0 && px + e.width <= w && pz + e.depth <= d)
                                scan.positions.push_back(pz * w + px);
                        }
                }
            // Several walkway cells can yield the same position. Sorting brings the copies
            // together for unique and also gives the row order that the scan relies on.
            std::sort(scan.positions.begin(), scan.positions.end());
            scan.positions.erase(std::unique(scan.positions.begin(), scan.positions.end()), scan.positions.end());
        }
        bool placed = false;
        for (; scan.next < scan.positions.size(); ++scan.next) {
            // Undoes z * w + x: with w = 10, position 47 is z = 4, x = 7.
            const std::int64_t z = scan.positions[scan.next] / w, x = scan.positions[scan.next] % w;
            bool free = true, touches = false;
            for (std::int64_t fx = x; fx < x + e.width && free; ++fx)
                for (std::int64_t fz = z; fz < z + e.depth && free; ++fz) {
                    free = !blocked.contains(fx, fz) && !occupied.contains(fx, fz);
                    touches = touches || next_to_walkway.contains(fx, fz);
                }
            if (!free || !touches) continue;
            for (std::int64_t fx = x; fx < x + e.width; ++fx)
                for (std::int64_t fz = z; fz < z + e.depth; ++fz) occupied.insert(fx, fz);
            layout.boxes.push_back(
                {entries[i].entry, static_cast<std::int32_t>(x), 0, static_cast<std::int32_t>(z), 0, entries[i].size});
            placed = true;
            // The resume point stays on the position just taken. The next box of this shape finds
            // it occupied and moves on.
            break;
        }
        if (!placed) {
            // One box without a place fails the whole layout; the boxes placed so far are dropped.
            failure = {false, this_floor_box};
            return std::nullopt;
        }
    }
    layout.cabinets = std::move(chosen);
    return layout;
}

// --- Room size search ----------------------------------------------------------------------------------

struct RoomSizeSearch::Impl {
    // Per distinct sequence of sizes: the first fitting depth of each width, laid out with entry
    // ordinals 0..n-1, filled in as wider searches are asked for; and the best of each prefix of widths.
    struct Memo {
        // Twice the summed floor need, used to choose the first depth tried at each width.
        std::int64_t weight = 0;
        std::size_t cabinets_needed = 0;
        // Holds positions instead of the caller's entries, so that one layout can serve every
        // folder with the same sizes.
        std::vector<LayoutEntry> ordinal_entries;
        std::deque<std::optional<FolderRoomLayout>> by_width;  // index c - 8; a deque keeps addresses
        std::vector<const FolderRoomLayout*> best_up_to;       // index c - 8
    };
    std::map<std::vector<BoxSize>, std::size_t> ids;
    // A deque again, so that adding a sequence leaves existing memos where they are.
    std::deque<Memo> memos;
    // Guards the ids and memos. Layouts handed out are read after it is released, which works
    // because a stored layout is never changed or removed while the cache lives.
    std::mutex mutex;
};

RoomSizeSearch::RoomSizeSearch() : impl_(std::make_unique<Impl>()) {}
// Destruction and moves are defined here because unique_ptr needs the complete Impl to delete it.
// A move passes on the pointer alone, so layouts handed out earlier keep their addresses.
RoomSizeSearch::~RoomSizeSearch() = default;
RoomSizeSearch::RoomSizeSearch(RoomSizeSearch&&) noexcept = default;
RoomSizeSearch& RoomSizeSearch::operator=(RoomSizeSearch&&) noexcept = default;

std::size_t RoomSizeSearch::intern(std::span<const LayoutEntry> entries) {
    const std::vector<LayoutEntry> unique = without_consecutive_duplicates(entries);
    std::vector<BoxSize> key;
    key.reserve(unique.size());
    for (const LayoutEntry& e : unique) key.push_back(e.size);
    std::lock_guard lock(impl_->mutex);
    // The id is the memo count before the new memo is added, which makes it that memo's index.
    auto [it, inserted] = impl_->ids.try_emplace(std::move(key), impl_->memos.size());
    if (!inserted) return it->second;
    Impl::Memo& memo = impl_->memos.emplace_back();
    std::int64_t weight = 0;
    for (const LayoutEntry& e : entries) weight += floor_need(e.size);
    // The cap keeps the weight within 32 bits.
    memo.weight = std::min<std::int64_t>(weight * 2, std::numeric_limits<std::int32_t>::max());
    std::size_t normals = 0;
    for (std::size_t i = 0; i < unique.size(); ++i) {
        memo.ordinal_entries.push_back({i, unique[i].size});
        if (unique[i].size == BoxSize::Normal) ++normals;
    }
    // Must use the same threshold and rounding as the layout call in best(), or the early skip
    // there would pass over depths that fit.
    memo.cabinets_needed = normals < 4 ? 0 : (normals + 15) / 16;
    return it->second;
}

// The id must come from intern() on this same cache, as it indexes the memos directly. Null means
// that the limit is below 8 or that no width up to it fits.
const FolderRoomLayout* RoomSizeSearch::best(std::size_t id, std::int32_t largest_width) {
    if (largest_width < kMinRoomSide) return nullptr;
    std::lock_guard lock(impl_->mutex);
    Impl::Memo& memo = impl_->memos[id];
    const auto widths = static_cast<std::size_t>(largest_width - kMinRoomSide + 1);
    // Only widths not asked for before are computed. After a request for 20, a request for 12 is
    // answered from the table.
    while (memo.by_width.size() < widths) {
        const auto c = static_cast<std::int32_t>(kMinRoomSide + memo.by_width.size());
        std::optional<FolderRoomLayout> result;
        // Rounds weight / c up and adds 4. Weight 40 at width 9 gives 5 + 4 = 9, so depths below 9
        // are not tried.
        const std::int64_t min_depth = (memo.weight + c - 1) / c + 4;
        if (min_depth <= kMaxRoomDepth)
            for (auto n = static_cast<std::int32_t>(std::max<std::int64_t>(min_depth, kMinRoomSide));
                 n <= kMaxRoomDepth; ++n) {
                // Too few wall slots can never hold the cabinets; the layout would refuse it first thing.
                if (cabinet_wall_slot_count(c, n, LayoutMode::FolderRoom) < memo.cabinets_needed) continue;
                result = layout_folder_room(memo.ordinal_entries, c, n, 4, door_reserved_cells(c, n),
                                            LayoutMode::FolderRoom);
                // For a fixed width the first depth that fits also has the smallest area.
                if (result) break;
            }
        // An empty result is stored too, which keeps index and width in step and avoids searching
        // a hopeless width again.
        memo.by_width.push_back(std::move(result));
        const FolderRoomLayout* candidate = memo.by_width.back() ? &*memo.by_width.back() : nullptr;
        const FolderRoomLayout* best = memo.best_up_to.empty() ? nullptr : memo.best_up_to.back();
        // On equal area the shallower room wins: 12 wide by 10 deep replaces 10 wide by 12 deep,
        // both 120 cells.
        if (candidate) {
            const auto area = std::int64_t{candidate->width} * candidate->depth;
            if (!best || area < std::int64_t{best->width} * best->depth ||
                (area == std::int64_t{best->width} * best->depth &&
                 (candidate->depth < best->depth ||
                  (candidate->depth == best->depth && candidate->width < best->width))))
                best = candidate;
        }
        // Carries the earlier best forward when this width has nothing better, so one lookup
        // answers for all widths up to this one.
        memo.best_up_to.push_back(best);
    }
    return memo.best_up_to[widths - 1];
}

// Takes no lock itself: intern() and best() each lock the mutex, which is not recursive.
std::optional<FolderRoomLayout> RoomSizeSearch::search(std::span<const LayoutEntry> entries, std::size_t folder_index,
                                                       std::int32_t largest_width) {
    const FolderRoomLayout* best = this->best(intern(entries), largest_width);
    if (!best) return std::nullopt;
    const std::vector<LayoutEntry> unique = without_consecutive_duplicates(entries);
    // Works on a copy, because the cached layout is shared and must keep its ordinals.
    FolderRoomLayout out = *best;
    for (FolderRoomBox& box : out.boxes) box.entry = unique[box.entry].entry;
    out.folder_index = folder_index;
    return out;
}

}  // namespace vantarel::planning
