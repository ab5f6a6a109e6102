#pragma once
// The `boxes` table seen from the sources it shows: a box read with its source, the boxes of a source,
// and where a source stands in a world, as a box on the floor or as one mounted on a wall. Together
// with box_rows.hpp this is the one place that holds statements on `boxes`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// A box with the columns of the source it shows.
struct BoxSourceRow {
    std::string box_id;
    std::string room_id;
    std::string name;  // the box's label, else its source's display name
    std::string source_id;
    std::string platform;
    std::string locator;  // the native locator's bytes
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
    std::string source_kind;
    bool managed = false;
    std::string display_name;   // the source's own name
    std::int64_t revision = 0;  // the box's
    // The box's cell as stored; whoever needs it as 32-bit values refuses a wider one itself.
    std::int64_t grid_x = 0;
    std::int64_t grid_z = 0;
};

// The box with that id and its source; none when there is no such box.
Result<std::optional<BoxSourceRow>> read_box_source(Connection& c, std::string_view box_id);

// A box or mounted box, by its id, with the source columns a status check reads.
struct ReferencedSourceRow {
    std::string reference_id;
    std::string source_id;
    std::string platform;
    std::string locator;  // the native locator's bytes
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
    std::string source_kind;
    bool managed = false;
};
// The sources behind the boxes and mounted boxes with these ids, in the order of `ids`; an id that
// names neither is left out, an id named twice comes twice.
Result<std::vector<ReferencedSourceRow>> read_referenced_sources(Connection& c, const std::vector<std::string>& ids);

// The ids of the source's boxes, in any world.
Result<std::vector<std::string>> list_source_box_ids(Connection& c, std::string_view source_id);

// The oldest box of the source; none when it has no box.
Result<std::optional<std::string>> first_source_box_id(Connection& c, std::string_view source_id);

// Whether the source has a box in any world.
Result<bool> source_has_box(Connection& c, std::string_view source_id);

// Whether the source stands in world `world_id`, as a box or mounted on one of its walls.
Result<bool> source_is_shown_in_world(Connection& c, std::string_view world_id, std::string_view source_id);

// Whether the source stands in any world but `world_id`, as a box or mounted on a wall.
Result<bool> source_is_shown_outside_world(Connection& c, std::string_view source_id, std::string_view world_id);

// Every source that world `world_id` shows: its boxes', its mounted boxes', and its own local sources.
Result<std::vector<std::string>> list_sources_shown_in_world(Connection& c, std::string_view world_id);

// The first representation of a source in a world: a floor box before a mounted one.
struct SourceRepresentation {
    std::string box_id;
    std::optional<std::string> poster_id;  // the mounted box's poster; none for a floor box
    std::optional<std::string> label_override;
    std::string color;
    records::BoxSize size = records::BoxSize::Normal;
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t box_revision = 1;
};
// None when the source does not stand in the world; CorruptData for a value the core never writes.
Result<std::optional<SourceRepresentation>> first_source_representation(Connection& c, std::string_view world_id,
                                                                        std::string_view source_id);

// Deletes every box of the source.
Result<void> remove_source_boxes(Connection& c, std::string_view source_id);

// Hands the boxes of source `from_id` to source `to_id`; a box without a label keeps showing `old_name`.
Result<void> move_boxes_to_source(Connection& c, std::string_view from_id, std::string_view to_id,
                                  std::string_view old_name);

// Forgets, in order, each source that no box and no mounted box shows any more, calling `forgotten`
// right after each one goes.
Result<void> forget_unshown_sources(Connection& c, const std::vector<std::string>& source_ids,
                                    const std::function<Result<void>(const std::string&)>& forgotten);

}  // namespace vantarel::storage
