/*
 * Fits a template's world to another grid size. Segments are scaled first, doors and windows ahead
 * of walls, and claim unit edges in an EdgeMap; the finished map tells which cells are walled off
 * from one another, so that poses and boxes can stay in their rooms. Poses are settled next, then
 * floor lines, lights and cabinets, and the boxes are placed around the poses in manifest order.
 * The facing comes last, as it depends on where the boxes ended up. A step that finds no room
 * refuses the whole mapping.
 */
#include "records/defaults/template_mapping.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "records/defaults/template_arrival.hpp"

namespace vantarel::records {
namespace {

using Failed = Unexpected<TemplateRejection>;

// Which unit edges of the new grid a section already holds. Horizontal edges are keyed by their line z
// and the x of their west end; vertical edges by their line x and the z of their north end.
class EdgeMap {
public:
    // The borders are lines too, so there is one line more than cells each way: a grid of 10 by 12
    // has 10 * 13 = 130 horizontal and 11 * 12 = 132 vertical edges. Indexes are not checked here,
    // so callers must pass lines and positions on the grid.
    EdgeMap(std::int32_t width, std::int32_t depth)
        : width_(width),
          depth_(depth),
          horizontal_(static_cast<std::size_t>(width) * (depth + 1)),
          vertical_(static_cast<std::size_t>(width + 1) * depth) {}

    // Edges along the line run from 0 to length(o).
    std::int32_t length(PlanSegmentOrientation o) const {
        return o == PlanSegmentOrientation::Horizontal ? width_ : depth_;
    }
    bool taken(PlanSegmentOrientation o, std::int32_t line, std::int32_t at) const { return cell(o, line, at); }
    void take(PlanSegmentOrientation o, std::int32_t line, std::int32_t at) { cell(o, line, at) = true; }
    bool run_free(PlanSegmentOrientation o, std::int32_t line, std::int32_t from, std::int32_t count) const {
        for (std::int32_t i = from; i < from + count; ++i)
            if (taken(o, line, i)) return false;
        return true;
    }

private:
    std::vector<bool>::reference cell(PlanSegmentOrientation o, std::int32_t line, std::int32_t at) {
        return o == PlanSegmentOrientation::Horizontal ? horizontal_[static_cast<std::size_t>(line) * width_ + at]
                                                       : vertical_[static_cast<std::size_t>(line) * depth_ + at];
    }
    bool cell(PlanSegmentOrientation o, std::int32_t line, std::int32_t at) const {
        return o == PlanSegmentOrientation::Horizontal ? horizontal_[static_cast<std::size_t>(line) * width_ + at]
                                                       : vertical_[static_cast<std::size_t>(line) * depth_ + at];
    }

    std::int32_t width_, depth_;
    std::vector<bool> horizontal_, vertical_;
};

// Width and depth scale independently, so a world can grow one way and shrink the other. The old
// sizes are divisors and must not be 0.
struct Scale {
    std::int32_t old_width, old_depth, width, depth;
    std::int32_t x(std::int32_t v) const { return scale_grid_coordinate(v, old_width, width); }
    std::int32_t z(std::int32_t v) const { return scale_grid_coordinate(v, old_depth, depth); }
};

// A wall section with a window counts as an opening, so it is placed in the first pass and keeps
// at least one edge.
bool is_opening(const TemplateSegment& s) { return s.kind != PlanSegmentKind::Wall || s.is_window; }

// Start on the line, line position, and the scaled extent of a section (before any claiming).
struct Placed {
    std::int32_t line, start, length;
};

// Both ends are scaled, and the length is their distance but at most the old span. From 20 to 10
// cells, a span of 1 at 4 becomes 2 to 3, length 1, while one at 3 becomes 2 to 2, length 0. From
// 10 to 20, a span of 1 at 3 starts at 6 and stays 1 long.
Placed scaled(const TemplateSegment& s, const Scale& k) {
    if (s.orientation == PlanSegmentOrientation::Horizontal) {
        const std::int32_t a = k.x(s.grid_x), b = k.x(s.grid_x + s.span);
        return {k.z(s.grid_z), a, std::min(b - a, s.span)};
    }
    const std::int32_t a = k.z(s.grid_z), b = k.z(s.grid_z + s.span);
    return {k.x(s.grid_x), a, std::min(b - a, s.span)};
}

void set_start(TemplateSegment& s, std::int32_t line, std::int32_t start) {
    if (s.orientation == PlanSegmentOrientation::Horizontal) {
        s.grid_x = start;
        s.grid_z = line;
    } else {
        s.grid_x = line;
        s.grid_z = start;
    }
}

// A door or window, moved along its line to the nearest run no earlier opening holds. A door keeps its
// span (a world package carries doors of two edges only); a window covers its scaled edges, at least one.
// Only a line too short or too full for the whole span gives a shorter opening.
Expected<void, TemplateRejection> place_opening(TemplateSegment& s, const Scale& k, EdgeMap& edges) {
    const Placed p = scaled(s, k);
    const std::int32_t limit = edges.length(s.orientation);
    const std::int32_t wanted_length = s.kind == PlanSegmentKind::Door ? s.span : std::max(p.length, 1);
    // A shorter length is tried after the longer one has failed at each start on the line, so an
    // opening moves far before it shrinks.
    for (std::int32_t length = wanted_length; length >= 1; --length) {
        // Pulls the start back until the whole run ends on the line: a length of 2 wanted at 9 on
        // a line of 10 edges starts at 8.
        const std::int32_t wanted = std::clamp(p.start, 0, limit - length);
        for (std::int32_t distance = 0; distance <= limit; ++distance) {
            // Of two free runs equally far away the lower start wins. The bounds test has to
            // precede run_free, which reads the map unchecked.
            for (std::int32_t start : {wanted - distance, wanted + distance}) {
                if (start < 0 || start + length > limit || !edges.run_free(s.orientation, p.line, start, length))
                    continue;
                for (std::int32_t i = start; i < start + length; ++i) edges.take(s.orientation, p.line, i);
                set_start(s, p.line, start);
                s.span = length;
                return {};
            }
        }
    }
    return Failed(TemplateRejection{TemplateFailure::InvalidPosition, "no room for opening " + s.id});
}

// A wall keeps the part of its scaled extent that nothing holds yet; false when nothing is left.
bool place_wall(TemplateSegment& s, const Scale& k, EdgeMap& edges) {
    const Placed p = scaled(s, k);
    std::int32_t first = -1, count = 0;
    for (std::int32_t i = p.start; i < p.start + p.length; ++i) {
        if (edges.taken(s.orientation, p.line, i)) {
            // Stops at the first taken edge after a free one, so the wall stays one unbroken run.
            // A wall scaled to edges 4 and 5, with 4 held by a door, becomes a span of 1 at 5.
            if (first >= 0) break;
            continue;
        }
        if (first < 0) first = i;
        ++count;
    }
    if (count == 0) return false;
    for (std::int32_t i = first; i < first + count; ++i) edges.take(s.orientation, p.line, i);
    set_start(s, p.line, first);
    s.span = count;
    return true;
}

struct Cell {
    std::int32_t x, z;
    // Orders cells by x and then z, which std::set needs, and supplies == and != as well.
    friend auto operator<=>(const Cell&, const Cell&) = default;
};

// The cell a grid point lies in (one on the world's far edge: the last cell).
Cell point_cell(FloorPoint p, std::int32_t width, std::int32_t depth) {
    const auto clamp_cell = [](double grid, std::int32_t size) {
        return std::clamp(static_cast<std::int32_t>(std::floor(grid)), 0, size - 1);
    };
    return {clamp_cell(p.x, width), clamp_cell(p.z, depth)};
}

// Poses count from the world's middle, grid points from its corner: with width 11, pose x -5.5 is
// grid x 0. stand_at is the way back.
FloorPoint grid_point(const TemplatePose& pose, std::int32_t width, std::int32_t depth) {
    return {pose.x + width / 2.0, pose.z + depth / 2.0};
}

Cell pose_cell(const TemplatePose& pose, std::int32_t width, std::int32_t depth) {
    return point_cell(grid_point(pose, width, depth), width, depth);
}

struct Footprint {
    std::int32_t x, y, z, width, height, depth;
    // The ranges are half open, so boxes that merely touch do not overlap: one at x 2 with width 2
    // and one at x 4 share no cell. Levels count too, so stacked boxes may share floor cells.
    bool overlaps(const Footprint& o) const {
        return x < o.x + o.width && o.x < x + width && z < o.z + o.depth && o.z < z + depth && y < o.y + o.height &&
               o.y < y + height;
    }
    // The level is ignored: a box high in a stack covers the cell just as one on the floor does.
    bool covers(const Cell& c) const { return c.x >= x && c.x < x + width && c.z >= z && c.z < z + depth; }
};

// Takes the place from `c`, not from the placement's own grid_x and grid_z, so a candidate cell
// can be tried without changing `p`.
Footprint footprint_at(const TemplatePlacement& p, Cell c) {
    const BoxExtent e = turned_box_extent(p.size, p.rotation_quarter_turns);
    return {c.x, p.grid_y, c.z, e.width, e.height, e.depth};
}

FloorRect floor_rect(const Footprint& f) {
    return {static_cast<double>(f.x), static_cast<double>(f.z), static_cast<double>(f.x + f.width),
            static_cast<double>(f.z + f.depth)};
}

// How far a box keeps off the arrival points: the arrival's clearance, their cells only, or not at all
// (each the next try when no cell is left for the one before).
enum class PoseKeep { Clearance, Cell, None };

// Holds references to the world and the edge map, so both must outlive it and already have the new
// size and the final sections when place() is called. A placed box has to be handed to add()
// before the next place(), or the next box may take the same cells.
class BoxPlanner {
public:
    BoxPlanner(const DefaultWorldDefinition& world, const EdgeMap& edges, std::vector<FloorPoint> arrivals)
        : world_(world), edges_(edges), arrivals_(std::move(arrivals)) {}

    // The nearest cell reachable from `wanted` without crossing a section where the box fits; failing
    // that, the nearest such cell anywhere.
    std::optional<Cell> place(const TemplatePlacement& p, Cell wanted, PoseKeep keep_from) {
        for (const PoseKeep keep : {PoseKeep::Clearance, PoseKeep::Cell, PoseKeep::None}) {
            // Relies on the order of the enumerators, strictest first: a box that starts at None
            // skips the two stricter tries.
            if (keep < keep_from) continue;
            // Both wall settings are tried at one level before the next level begins, so a box
            // leaves its room sooner than it comes closer to an arrival point.
            for (const bool within_walls : {true, false})
                if (auto c = search(p, wanted, keep, within_walls)) return c;
        }
        return std::nullopt;
    }

    void add(const Footprint& f) { placed_.push_back(f); }

    std::vector<FloorRect> placed_rects() const {
        std::vector<FloorRect> rects;
        for (const Footprint& f : placed_) rects.push_back(floor_rect(f));
        return rects;
    }

private:
    bool fits(const TemplatePlacement& p, Cell c, PoseKeep keep) const {
        TemplatePlacement moved = p;
        moved.grid_x = c.x;
        moved.grid_z = c.z;
        // Covers the level, the rotation and the unturned box. The footprint test below covers the
        // turned one, so a box must fit on the grid both ways.
        if (!template_placement_fits(moved, world_.grid_width, world_.grid_depth)) return false;
        const Footprint f = footprint_at(p, c);
        if (f.x + f.width > world_.grid_width || f.z + f.depth > world_.grid_depth) return false;
        for (const Footprint& other : placed_)
            if (f.overlaps(other)) return false;
        for (const FloorPoint& arrival : arrivals_) {
            // A box exactly at the clearance passes: with an arrival at x 2.5 in the box's rows, a
            // box starting at x 4 is 1.5 away and passes, while one at x 3 is 0.5 away and fails.
            if (keep == PoseKeep::Clearance && rect_distance(floor_rect(f), arrival) < kArrivalClearance) return false;
            if (keep == PoseKeep::Cell && f.covers(point_cell(arrival, world_.grid_width, world_.grid_depth)))
                return false;
        }
        return true;
    }

    bool blocked(Cell from, Cell to) const {
        if (to.x != from.x) {
            const std::int32_t line = std::max(from.x, to.x);
            return edges_.taken(PlanSegmentOrientation::Vertical, line, from.z);
        }
        const std::int32_t line = std::max(from.z, to.z);
        return edges_.taken(PlanSegmentOrientation::Horizontal, line, from.x);
    }

    // Breadth first, so cells come up by their number of steps from `wanted` and the first that
    // fits is a nearest one; among equals the fixed order of the four neighbours decides. With
    // `within_walls` the steps lead around sections. `wanted` must be on the grid, as it indexes
    // `seen` directly.
    std::optional<Cell> search(const TemplatePlacement& p, Cell wanted, PoseKeep keep, bool within_walls) const {
        const std::int32_t w = world_.grid_width, d = world_.grid_depth;
        std::vector<bool> seen(static_cast<std::size_t>(w) * d);
        std::deque<Cell> queue{wanted};
        seen[static_cast<std::size_t>(wanted.z) * w + wanted.x] = true;
        while (!queue.empty()) {
            const Cell c = queue.front();
            queue.pop_front();
            if (fits(p, c, keep)) return c;
            for (const Cell next : {Cell{c.x - 1, c.z}, Cell{c.x + 1, c.z}, Cell{c.x, c.z - 1}, Cell{c.x, c.z + 1}}) {
                if (next.x < 0 || next.z < 0 || next.x >= w || next.z >= d) continue;
                const std::size_t index = static_cast<std::size_t>(next.z) * w + next.x;
                if (seen[index] || (within_walls && blocked(c, next))) continue;
                // Marked when queued rather than when visited, so that no cell enters the queue
                // twice.
                seen[index] = true;
                queue.push_back(next);
            }
        }
        return std::nullopt;
    }

    const DefaultWorldDefinition& world_;
    const EdgeMap& edges_;
    std::vector<FloorPoint> arrivals_;
    std::vector<Footprint> placed_;
};

// Marks the template's own edges at its own size without claiming them: overlapping sections
// simply mark an edge twice.
EdgeMap edges_as_drawn(const DefaultWorldDefinition& world) {
    EdgeMap edges(world.grid_width, world.grid_depth);
    for (const TemplateSegment& s : world.segments)
        for (std::int32_t i = 0; i < s.span; ++i)
            edges.take(s.orientation, s.orientation == PlanSegmentOrientation::Horizontal ? s.grid_z : s.grid_x,
                       (s.orientation == PlanSegmentOrientation::Horizontal ? s.grid_x : s.grid_z) + i);
    return edges;
}

// The cells reachable from `start` without crossing any section.
std::vector<Cell> walled_area(const EdgeMap& edges, std::int32_t width, std::int32_t depth, std::vector<Cell> starts) {
    std::vector<bool> seen(static_cast<std::size_t>(width) * depth);
    std::vector<Cell> area;
    std::deque<Cell> queue;
    for (const Cell& c : starts) {
        if (seen[static_cast<std::size_t>(c.z) * width + c.x]) continue;
        seen[static_cast<std::size_t>(c.z) * width + c.x] = true;
        queue.push_back(c);
    }
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        area.push_back(c);
        const struct {
            Cell to;
            bool wall;
        } moves[] = {
            {{c.x - 1, c.z}, c.x > 0 && edges.taken(PlanSegmentOrientation::Vertical, c.x, c.z)},
            {{c.x + 1, c.z}, c.x + 1 < width && edges.taken(PlanSegmentOrientation::Vertical, c.x + 1, c.z)},
            {{c.x, c.z - 1}, c.z > 0 && edges.taken(PlanSegmentOrientation::Horizontal, c.z, c.x)},
            {{c.x, c.z + 1}, c.z + 1 < depth && edges.taken(PlanSegmentOrientation::Horizontal, c.z + 1, c.x)},
        };
        // At the border the wall flags above are false because there is no neighbour; such moves
        // are refused here by their coordinates, before they can index `seen`.
        for (const auto& m : moves) {
            if (m.to.x < 0 || m.to.z < 0 || m.to.x >= width || m.to.z >= depth || m.wall) continue;
            const std::size_t index = static_cast<std::size_t>(m.to.z) * width + m.to.x;
            if (seen[index]) continue;
            seen[index] = true;
            queue.push_back(m.to);
        }
    }
    return area;
}

// Scaling rounds, so a point inside a room can land on or beyond the room's scaled wall. This keeps a
// cell in the walled area it stood in: the scaled cell when it lies in the scaled area, else the
// scaled cell of the nearest cell of the area that scaling keeps.
class AreaKeeper {
public:
    // Both grids are labelled once, here, so `mapped` must already hold the final sections; edges
    // taken later would go unnoticed.
    AreaKeeper(const DefaultWorldDefinition& source, const EdgeMap& mapped, const Scale& k)
        : k_(k),
          original_(label_areas(edges_as_drawn(source), source.grid_width, source.grid_depth)),
          mapped_(label_areas(mapped, k.width, k.depth)) {}

    Cell keep(Cell original, Cell scaled) const {
        const std::int32_t area = original_.at(original);
        std::set<std::int32_t> scaled_areas;
        std::optional<Cell> nearest;
        std::int64_t best = 0;
        for (std::int32_t z = 0; z < k_.old_depth; ++z) {
            for (std::int32_t x = 0; x < k_.old_width; ++x) {
                if (original_.at({x, z}) != area) continue;
                const Cell image{k_.x(x), k_.z(z)};
                if (k_.x(x + 1) == image.x || k_.z(z + 1) == image.z) continue;  // scaled to nothing
                scaled_areas.insert(mapped_.at(image));
                const std::int64_t dx = x - original.x, dz = z - original.z;
                if (!nearest || dx * dx + dz * dz < best) {
                    nearest = image;
                    best = dx * dx + dz * dz;
                }
            }
        }
        // The scaled cell also stands when no cell of the old area survives, as there is then
        // nothing to move to.
        if (!nearest || scaled_areas.contains(mapped_.at(scaled))) return scaled;
        return *nearest;
    }

private:
    // Each cell numbered by the walled area it lies in.
    struct Areas {
        std::int32_t width;
        std::vector<std::int32_t> labels;
        std::int32_t at(Cell c) const { return labels[static_cast<std::size_t>(c.z) * width + c.x]; }
    };

    static Areas label_areas(const EdgeMap& edges, std::int32_t width, std::int32_t depth) {
        // -1 means not yet labelled. An unlabelled cell starts a walk that labels its whole area,
        // so each number stands for one area and no -1 remains.
        Areas areas{width, std::vector<std::int32_t>(static_cast<std::size_t>(width) * depth, -1)};
        std::int32_t next = 0;
        for (std::int32_t z = 0; z < depth; ++z)
            for (std::int32_t x = 0; x < width; ++x) {
                if (areas.at({x, z}) >= 0) continue;
                for (const Cell& c : walled_area(edges, width, depth, {Cell{x, z}}))
                    areas.labels[static_cast<std::size_t>(c.z) * width + c.x] = next;
                ++next;
            }
        return areas;
    }

    Scale k_;
    Areas original_;
    Areas mapped_;
};

// Where the arrival stands: `wanted` when it is clear of every wall, else the clear point of its walled
// area nearest to it, on a half-metre lattice; in an area too small for any, its most open point.
FloorPoint clear_arrival(const DefaultWorldDefinition& world, const EdgeMap& edges, FloorPoint wanted) {
    double best_clearance = wall_clearance(world, wanted);
    if (best_clearance >= kArrivalClearance) return wanted;
    const std::int32_t w = world.grid_width, d = world.grid_depth;
    std::vector<FloorPoint> lattice;
    // The lattice is built from the cells of the walled area, each giving its low corner, the
    // middles of its two low edges and its centre, so the search does not wander into the next
    // room.
    for (const Cell& c : walled_area(edges, w, d, {point_cell(wanted, w, d)}))
        for (const double dx : {0.0, 0.5})
            for (const double dz : {0.0, 0.5}) lattice.push_back({c.x + dx, c.z + dz});
    const auto farness = [&](const FloorPoint& p) { return std::hypot(p.x - wanted.x, p.z - wanted.z); };
    std::sort(lattice.begin(), lattice.end(), [&](const FloorPoint& a, const FloorPoint& b) {
        return std::tuple(farness(a), a.z, a.x) < std::tuple(farness(b), b.z, b.x);
    });
    FloorPoint best = wanted;
    for (const FloorPoint& p : lattice) {
        const double clearance = wall_clearance(world, p);
        if (clearance >= kArrivalClearance) return p;
        // Used when no point reaches the full clearance. A farther point replaces a nearer one
        // just by being more open, so equal points keep the nearest.
        if (clearance > best_clearance) {
            best_clearance = clearance;
            best = p;
        }
    }
    return best;
}

void stand_at(TemplatePose& pose, FloorPoint p, std::int32_t width, std::int32_t depth) {
    pose.x = p.x - width / 2.0;
    pose.z = p.z - depth / 2.0;
}
}  // namespace

std::int32_t scale_grid_coordinate(std::int32_t x, std::int32_t old_size, std::int32_t new_size) {
    const std::int64_t scaled = (std::int64_t{new_size} * x + old_size / 2) / old_size;
    return static_cast<std::int32_t>(scaled);
}

Expected<MappedTemplateWorld, TemplateRejection> map_template_to_size(const DefaultWorldManifest& manifest,
                                                                      std::int32_t width, std::int32_t depth) {
    const DefaultWorldDefinition& source = manifest.world;
    // At the template's own size the world comes back as it is: poses are not moved clear of walls
    // and yaws are not turned.
    if (width == source.grid_width && depth == source.grid_depth) return MappedTemplateWorld{source, manifest.sources};

    const Scale k{source.grid_width, source.grid_depth, width, depth};
    MappedTemplateWorld out{source, {}};
    DefaultWorldDefinition& world = out.world;
    world.grid_width = width;
    world.grid_depth = depth;

    // Openings first, so that walls can never push a door or window out.
    EdgeMap edges(width, depth);
    // Flags by index, because both passes walk the same list and erasing in between would shift
    // it. The surviving sections keep their template order.
    std::vector<bool> keep(source.segments.size(), false);
    for (std::size_t i = 0; i < world.segments.size(); ++i) {
        if (!is_opening(world.segments[i])) continue;
        VANTAREL_TRY(place_opening(world.segments[i], k, edges));
        keep[i] = true;
    }
    for (std::size_t i = 0; i < world.segments.size(); ++i)
        if (!is_opening(world.segments[i])) keep[i] = place_wall(world.segments[i], k, edges);
    std::vector<TemplateSegment> segments;
    for (std::size_t i = 0; i < world.segments.size(); ++i)
        if (keep[i]) segments.push_back(std::move(world.segments[i]));
    world.segments = std::move(segments);

    const AreaKeeper areas(source, edges, k);
    for (TemplatePose* pose : {&world.entry, &world.player}) {
        // Taken before the pose is overwritten, since the area lookup needs the cell it stood in
        // on the old grid.
        const Cell original = pose_cell(*pose, source.grid_width, source.grid_depth);
        // A pose counts from the middle, so the plain ratio is enough: x 4 on width 20 becomes 2
        // on width 10.
        pose->x = pose->x * width / source.grid_width;
        pose->z = pose->z * depth / source.grid_depth;
        const Cell scaled = pose_cell(*pose, width, depth);
        const Cell kept = areas.keep(original, scaled);
        if (kept != scaled) {  // stand in the middle of the kept cell instead
            pose->x = kept.x + 0.5 - width / 2.0;
            pose->z = kept.z + 0.5 - depth / 2.0;
        }
        // The arrival keeps clear of the walls; the boxes, placed below, keep clear of it.
        const FloorPoint at = grid_point(*pose, width, depth);
        const FloorPoint clear = clear_arrival(world, edges, at);
        // An unmoved pose is left alone, so converting to the grid and back cannot add rounding to
        // it.
        if (clear.x != at.x || clear.z != at.z) stand_at(*pose, clear, width, depth);
        if (!template_pose_allowed(*pose, width, depth))
            return Failed(TemplateRejection{TemplateFailure::InvalidPosition, "mapped pose"});
    }

    std::vector<TemplateFloorLine> lines;
    for (TemplateFloorLine line : source.floor_lines) {
        line.start_grid_x = k.x(line.start_grid_x);
        line.end_grid_x = k.x(line.end_grid_x);
        line.start_grid_z = k.z(line.start_grid_z);
        line.end_grid_z = k.z(line.end_grid_z);
        // A short line can shrink to a single point and is dropped then, matching the acceptance
        // rule that a floor line has length.
        if (line.start_grid_x != line.end_grid_x || line.start_grid_z != line.end_grid_z)
            lines.push_back(std::move(line));
    }
    world.floor_lines = std::move(lines);

    std::vector<TemplateLight> lights;
    std::set<Cell> lit;
    for (TemplateLight light : source.lights) {
        light.grid_x = k.x(light.grid_x);
        light.grid_z = k.z(light.grid_z);
        // Lights that land on the same grid point become one: the first in template order stays.
        if (lit.insert(Cell{light.grid_x, light.grid_z}).second) lights.push_back(std::move(light));
    }
    world.lights = std::move(lights);

    for (TemplateCabinet& cabinet : world.cabinets) {
        // A cell number can scale to the new size itself: cell 19 from 20 to 10 gives 10 and is
        // held at 9, the last cell.
        cabinet.grid_x = std::min(k.x(cabinet.grid_x), width - 1);
        cabinet.grid_z = std::min(k.z(cabinet.grid_z), depth - 1);
    }

    // Read from `source`, because the poses in `world` have already moved.
    const std::vector<Cell> old_pose_cells = {pose_cell(source.entry, source.grid_width, source.grid_depth),
                                              pose_cell(source.player, source.grid_width, source.grid_depth)};
    BoxPlanner boxes(world, edges, {grid_point(world.entry, width, depth), grid_point(world.player, width, depth)});
    out.sources = manifest.sources;
    for (DefaultWorldEntry& entry : out.sources) {
        if (!entry.placement) continue;
        TemplatePlacement& p = *entry.placement;
        // A box the template itself stands on a pose keeps standing there; others keep off the poses.
        const Footprint original = footprint_at(p, Cell{p.grid_x, p.grid_z});
        const bool avoid_poses = std::none_of(old_pose_cells.begin(), old_pose_cells.end(),
                                              [&](const Cell& c) { return original.covers(c); });
        const Cell wanted = areas.keep(Cell{p.grid_x, p.grid_z}, Cell{std::clamp(k.x(p.grid_x), 0, width - 1),
                                                                      std::clamp(k.z(p.grid_z), 0, depth - 1)});
        // Boxes earlier in the manifest claim their cells first and later ones give way. Level and
        // rotation stay as the template has them; x and z alone change.
        const auto cell = boxes.place(p, wanted, avoid_poses ? PoseKeep::Clearance : PoseKeep::None);
        if (!cell)
            return Failed(
                TemplateRejection{TemplateFailure::InvalidPosition, "no room for box " + entry.relative_path});
        p.grid_x = cell->x;
        p.grid_z = cell->z;
        boxes.add(footprint_at(p, *cell));
    }
    // Turned towards the open floor, once the boxes stand where they stand.
    const std::vector<FloorRect> box_rects = boxes.placed_rects();
    for (TemplatePose* pose : {&world.entry, &world.player})
        pose->yaw = open_floor_yaw(world, box_rects, grid_point(*pose, width, depth), pose->yaw);
    return out;
}

}  // namespace vantarel::records
