/*
 * Turns a default-world template into stored rows. template_at_size maps a template to another
 * grid size, insert_template_world checks the definition and writes the room, then its segments,
 * then floor lines, lights and cabinets, and place_template_entry_box registers one folder or file
 * as a box in the finished world. The inserts share one timestamp and the caller's connection or
 * transaction, whereas the box step works on the pool and commits its own transaction, so the
 * world must already be visible there.
 */
#include "storage/worlds/worlds.hpp"

#include <cmath>
#include <utility>

#include <algorithm>

#include "json/describe.hpp"
#include "records/defaults/template_acceptance.hpp"
#include "records/defaults/template_mapping.hpp"
#include "rules/user_text.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

using records::PlanSegmentKind;
using records::PlanSegmentOrientation;

// Lifts a bare SQL failure into the CoreError that the rest of the code returns, so that
// VANTAREL_TRY can pass it on.
Result<void> unwrap_sql(Expected<std::monostate, SqlFailure> result) {
    if (!result) return Unexpected(CoreError::database(std::move(result).error()));
    return {};
}

// Prefixing the world id lets one template be stored many times without its element ids colliding.
// The kind word brings its own colons: "w1", ":segment:" and "a" give "w1:segment:a".
std::string derived_id(std::string_view world_id, std::string_view kind_word, std::string_view element_id) {
    std::string id(world_id);
    id += kind_word;
    id += element_id;
    return id;
}

Result<records::TemplatePose> checked_pose(const records::TemplatePose& pose,
                                           const records::DefaultWorldDefinition& d) {
    if (!records::template_pose_allowed(pose, d.grid_width, d.grid_depth)) return fail(ErrorKind::InvalidPosition);
    return pose;
}

Result<void> insert_room(Connection& c, std::string_view world_id, std::string_view name, std::int64_t sort_order,
                         const records::DefaultWorldDefinition& d, const records::TemplatePose& entry,
                         const records::TemplatePose& player, std::int64_t now) {
    // Every colour is checked before the row is written, in the order the columns are named.
    std::string colors[6];
    // The order fixes the indices used below: 0 ceiling, 1 floor, then 2 to 5 for north, south,
    // west and east. The row is filled by position, so a changed order here would put colours into
    // the wrong columns without a compile error.
    const std::string* sources[6] = {&d.ceiling_color,        &d.floor_color,         &d.boundary_north_color,
                                     &d.boundary_south_color, &d.boundary_west_color, &d.boundary_east_color};
    for (int i = 0; i < 6; ++i) colors[i] = VANTAREL_TRY(rules::validate_hex_color(*sources[i]));
    return insert_world_row(c, NewWorldRow{world_id,
                                           name,
                                           sort_order,
                                           d.grid_width,
                                           d.grid_depth,
                                           colors[0],
                                           json::wire_name(d.ceiling_style),
                                           colors[1],
                                           json::wire_name(d.floor_material),
                                           colors[2],
                                           colors[3],
                                           colors[4],
                                           colors[5],
                                           entry.x,
                                           entry.z,
                                           entry.yaw,
                                           player.x,
                                           player.z,
                                           player.yaw,
                                           now});
}

Result<void> insert_segments(Connection& c, std::string_view world_id, const records::DefaultWorldDefinition& d,
                             std::int64_t now) {
    const std::int64_t width = d.grid_width;
    const std::int64_t depth = d.grid_depth;
    for (const records::TemplateSegment& segment : d.segments) {
        const std::int64_t x = segment.grid_x;
        const std::int64_t z = segment.grid_z;
        const std::int64_t span = segment.span;
        // Needed besides the grid test, which a span of 0 would pass because x + 0 still lies
        // within the width.
        if (span < 1) return fail(ErrorKind::InvalidPosition);
        // Segments lie on grid lines, so both edges count as inside. On a grid 10 wide and 8 deep,
        // a horizontal segment at x = 7 with span 3 ends at 10 and fits, also at z = 8; at x = 8
        // it would end at 11 and is refused. For the other orientation the span runs along z
        // instead.
        const bool on_grid = segment.orientation == PlanSegmentOrientation::Horizontal
                                 ? x >= 0 && x + span <= width && z >= 0 && z <= depth
                                 : x >= 0 && x <= width && z >= 0 && z + span <= depth;
        if (!on_grid) return fail(ErrorKind::InvalidPosition);
        // The validator's returned text is what gets stored, not the template's own string. A bad
        // colour ends the whole insert, though earlier segments may already be written.
        const std::string color = VANTAREL_TRY(rules::validate_hex_color(segment.color));
        const std::string negative = VANTAREL_TRY(rules::validate_hex_color(segment.negative_color));
        const std::string positive = VANTAREL_TRY(rules::validate_hex_color(segment.positive_color));
        // A missing label goes through the validator as an empty optional, and row.label is then
        // left at its default.
        const auto label = VANTAREL_TRY(
            rules::validate_door_label(segment.label ? std::optional<std::string_view>(*segment.label) : std::nullopt));
        // The table stores a window as a wall with its window flag set.
        const bool window = segment.is_window || segment.kind == PlanSegmentKind::Window;
        const std::string_view kind = segment.kind == PlanSegmentKind::Door ? "door" : "wall";
        const std::string id = derived_id(world_id, ":segment:", segment.id);
        NewSegmentRow row;
        row.id = id;
        row.room_id = world_id;
        row.grid_x = x;
        row.grid_z = z;
        row.orientation = segment.orientation;
        row.kind = kind;
        row.span = span;
        row.color = color;
        row.negative_color = negative;
        row.positive_color = positive;
        if (label) row.label = *label;
        row.is_window = window;
        row.now = now;
        VANTAREL_TRY(sql(insert_segment_row(c, row)));
    }
    return {};
}

Result<void> insert_elements(Connection& c, std::string_view world_id, const records::DefaultWorldDefinition& d,
                             std::int64_t now) {
    // Of a floor line only the colour is checked here; its end points are passed on as the
    // definition has them.
    for (const records::TemplateFloorLine& line : d.floor_lines) {
        const std::string color = VANTAREL_TRY(rules::validate_hex_color(line.color));
        const std::string id = derived_id(world_id, ":floor-line:", line.id);
        VANTAREL_TRY(
            insert_floor_line(c,
                              records::FloorLineDto{id, std::string(world_id), line.start_grid_x, line.start_grid_z,
                                                    line.end_grid_x, line.end_grid_z, color, 1},
                              now));
    }
    for (const records::TemplateLight& light : d.lights) {
        const std::string id = derived_id(world_id, ":light:", light.id);
        VANTAREL_TRY(unwrap_sql(insert_plan_light_row(
            c, records::PlanLightDto{id, std::string(world_id), light.grid_x, light.grid_z, 1}, now)));
    }
    for (const records::TemplateCabinet& cabinet : d.cabinets) {
        const std::string id = derived_id(world_id, ":cabinet:", cabinet.id);
        const records::StorageContainerDto row{
            id, std::string(world_id), cabinet.kind, cabinet.grid_x, cabinet.grid_z, cabinet.rotation_quarter_turns, 1};
        VANTAREL_TRY(insert_container_row(c, row, now));
    }
    return {};
}

}  // namespace

namespace fs = std::filesystem;

Result<templates::DefaultWorldTemplate> template_at_size(const templates::DefaultWorldTemplate& world_template,
                                                         std::int32_t width, std::int32_t depth) {
    // Both limits are inclusive. The test comes before the mapping, so a size out of range is
    // reported as InvalidWorldSize and not as a mapping failure.
    if (width < records::kMinWorldCells || width > records::kMaxWorldCells || depth < records::kMinWorldCells ||
        depth > records::kMaxWorldCells)
        return fail(ErrorKind::InvalidWorldSize);
    auto mapped = records::map_template_to_size(world_template.manifest, width, depth);
    if (!mapped) return fail(templates::template_failure_kind(mapped.error().kind));
    // Works on a copy, so the caller's template keeps its size. The world and the sources are
    // replaced together because both come from the same mapping; everything else in the template
    // carries over unchanged.
    templates::DefaultWorldTemplate sized = world_template;
    sized.manifest.world = std::move(mapped->world);
    sized.manifest.sources = std::move(mapped->sources);
    return sized;
}

Result<void> insert_template_world(Connection& connection, std::string_view world_id, std::string_view name,
                                   std::int64_t sort_order, const records::DefaultWorldDefinition& definition) {
    // Name, size and both poses are checked before the first write. Colours, labels and segment
    // positions are checked while rows are being written, so a failure there leaves a partial
    // world that the caller's transaction has to roll back.
    VANTAREL_TRY(rules::validate_world_name(name));
    const std::int32_t width = definition.grid_width;
    const std::int32_t depth = definition.grid_depth;
    if (width < records::kMinWorldCells || width > records::kMaxWorldCells || depth < records::kMinWorldCells ||
        depth > records::kMaxWorldCells)
        return fail(ErrorKind::InvalidWorldSize);
    const records::TemplatePose entry = VANTAREL_TRY(checked_pose(definition.entry, definition));
    const records::TemplatePose player = VANTAREL_TRY(checked_pose(definition.player, definition));
    const std::int64_t now = now_unix_millis();
    VANTAREL_TRY(insert_room(connection, world_id, name, sort_order, definition, entry, player, now));
    VANTAREL_TRY(insert_segments(connection, world_id, definition, now));
    return insert_elements(connection, world_id, definition, now);
}

Result<void> insert_template_world(StorageTransaction& transaction, std::string_view world_id, std::string_view name,
                                   std::int64_t sort_order, const records::DefaultWorldDefinition& definition) {
    // The worker thread runs the statements; the outcome comes back as a value of its own.
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<void>> {
        // Two layers of result come back: the outer one fails when the run itself fails, the inner
        // one carries the insert's own error, such as InvalidPosition, with its kind intact. This
        // overload neither commits nor rolls back.
        return insert_template_world(c, world_id, name, sort_order, definition);
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}

Result<void> place_template_entry_box(const LocalState& state, const records::DefaultWorldEntry& entry,
                                      const fs::path& path, std::string_view world_id,
                                      const records::DefaultWorldDefinition& d) {
    // Precondition: the entry has a placement. Callers must leave out entries without one.
    const records::TemplatePlacement& placement = *entry.placement;
    const bool is_file = entry.kind == records::SourceKind::File;
    const GridCell cell{placement.grid_x, placement.grid_y, placement.grid_z};
    const SourceLocator locator = VANTAREL_TRY(resolve_source_locator(path, is_file));

    // A source made here is one the program manages; one already known keeps what it was.
    const bool known = VANTAREL_TRY(run_on_pool(*state.database, [&](Connection& c) -> Result<bool> {
        return VANTAREL_TRY(find_source_id_at_locator(c, locator.locator_hash)).has_value();
    }));

    SourceRegistration registration{path, std::string(world_id), entry.kind, !known, cell, std::nullopt};
    auto box = register_folder_source(state.managed_root, *state.database, registration);
    if (!box) {
        // These three kinds say that the wished cell cannot take the box, which another cell may
        // cure. Other errors would not change with the position, so they are returned at once.
        const ErrorKind kind = box.error().kind();
        if (kind != ErrorKind::InvalidPosition && kind != ErrorKind::PositionOccupied &&
            kind != ErrorKind::PlanIntersectsBox)
            return Unexpected(std::move(box).error());
        registration.cell.reset();
        // The second attempt names no cell and gives the middle of the floor as the place to
        // search from. Integer division rounds down: a grid of 9 by 6 starts at x = 4, z = 3. The
        // box may therefore end up away from the template's cell, and a failure now is final.
        registration.search_origin = GridCell{d.grid_width / 2, 0, d.grid_depth / 2};
        box = register_folder_source(state.managed_root, *state.database, registration);
        if (!box) return Unexpected(std::move(box).error());
    }

    const std::string color = VANTAREL_TRY(rules::validate_hex_color(placement.color));
    const auto label = VANTAREL_TRY(
        rules::validate_door_label(placement.label ? std::optional<std::string_view>(*placement.label) : std::nullopt));
    // The registration tested a plain box; the template's size and turn are applied as they stand.
    auto transaction =
        VANTAREL_TRY(begin_storage_transaction(*state.database, "place_default_world_entries", "begin", ""));
    // box_id comes from whichever attempt succeeded. If setting the look fails, the function
    // returns before the commit below, and the error reaches the caller.
    VANTAREL_TRY(unwrap_sql(transaction.run([&](Connection& c) -> SqlResult<void> {
        return set_box_look(c, box->box_id, label, color, placement.size, placement.rotation_quarter_turns);
    })));
    return commit_storage_transaction(std::move(transaction), "place_default_world_entries", "commit", "");
}

}  // namespace vantarel::storage
