#pragma once
// Loading the full view of one world: its room, boxes, floor plan (walls, doors, windows, the outer-wall
// faces, floor lines, lights, door locks, posters, cabinets), the navigation list of all worlds and the
// preferences, as the record the interface draws a world from.
//
// Every query takes the pooled connection on its own; no transaction spans the load, so the record is
// assembled from consecutive reads and the load never holds the write gate.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

using WorldViewDto = records::BootstrapDto;

// A world with more elements than this is refused before any of its lists is read.
inline constexpr std::uint64_t kMaxWorldElements = 100'000;

// Boxes, drawn segments, floor lines, lights, cabinets and open workspace items of the room, plus the
// posters and mounted sources hanging on its segments. WorldLoadTooLarge above kMaxWorldElements.
Result<std::int64_t> count_room_elements(DatabasePool& pool, std::string_view room_id);

// Reads the managed-root synchronisation settings (creating or repairing them first). That belongs to
// the managed-root code; the view calls it only when the caller passes one, i.e. when a managed root is set.
using ManagedSyncSettingsReader = std::function<Result<records::ManagedSyncConfigDto>(DatabasePool&)>;

// The room's wall posters in creation order, then its wall-mounted sources in mounting order; the first
// row that does not decode fails the list.
Result<std::vector<records::WallPosterDto>> decode_room_wall_posters(DatabasePool& pool, std::string_view room_id);

// Whether the view's drawn segments are read into its floor plan, or left out for a writer that takes
// them straight from their rows (visit_drawn_segments).
enum class DrawnSegments : std::uint8_t { Loaded, LeftForTheWriter };

// NotFound when there is no such room; WorldLoadTooLarge, Database, or the failure of the first row
// that does not decode (a damaged entry of the navigation list is left out and logged instead).
Result<WorldViewDto> load_world_view(DatabasePool& pool, std::string_view room_id,
                                     const ManagedSyncSettingsReader& managed_sync = nullptr,
                                     DrawnSegments segments = DrawnSegments::Loaded);

// The room's drawn segments (its outer-wall faces left out) in the order the view's floor plan lists them.
Result<std::vector<records::PlanSegmentDto>> load_drawn_segments(DatabasePool& pool, std::string_view room_id);

// How many drawn segments the room holds, so that a caller handed them one by one can make room for them.
Result<std::int64_t> count_drawn_segments(DatabasePool& pool, std::string_view room_id);

// The same segments as load_drawn_segments, handed to `visit` one at a time as their rows are read, each
// record valid only during its call: a large world's list is never held whole. The first row that does
// not decode, or the first failure of `visit`, ends the read.
Result<void> visit_drawn_segments(DatabasePool& pool, std::string_view room_id,
                                  const std::function<Result<void>(const records::PlanSegmentDto&)>& visit);

}  // namespace vantarel::storage
