#pragma once
// The columns of the preferences row (`app_preferences`, id 1) that other changes write or read inside
// their own transaction: the active world, the open-item limit the workspace session shares, the
// terminal safety acknowledgement and a new database's settings. Database for a failing statement.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/defaults/default_settings.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The world the application opens in. Not a preference change of the user's: the revision stays.
Result<void> write_active_world_id(Connection& c, std::string_view world_id, std::int64_t now);

// The active world while it exists, else the first world in order; none without worlds.
Result<std::optional<std::string>> read_active_or_first_world_id(Connection& c);

// The same on the pool, taking a connection for this one read. NotFound when there is no world.
Result<std::string> resolve_active_room_id(DatabasePool& pool);

// The stored active world while it exists: the world opened last; none before a world was ever opened.
Result<std::optional<std::string>> read_opened_world_id(Connection& c);

// The stored active world as it is, for an undo that keeps it across the restore of an image, and
// putting it back: only while that world exists (the revision and time stamp stay).
SqlResult<std::optional<std::string>> read_stored_active_world_id(Connection& c);
SqlResult<void> restore_active_world_id(Connection& c, std::string_view world_id);

// The open-item limit, as a preference change (the revision is raised).
Result<void> write_max_open_workspace_items(Connection& c, std::int64_t cap, std::int64_t now);

// CorruptData without a preferences row.
Result<bool> read_terminal_safety_acknowledged(Connection& c);
Result<void> write_terminal_safety_acknowledged(Connection& c, std::int64_t now);

// This device's graphics settings, in the order the graphics preferences write them. They suit this
// device's hardware and are never part of an undoable change.
inline constexpr std::array<std::string_view, 12> kDeviceGraphicsColumns = {
    "render_distance_chunks", "max_rendered_objects", "frame_rate_limit",    "resolution_scale_percent",
    "anti_aliasing",          "max_shadow_lights",    "shadow_resolution",   "labels_enabled",
    "posters_enabled",        "transparency_enabled", "decorations_enabled", "floor_lines_enabled",
};

// An undo keeps the graphics settings as they are now: kept aside on the connection before the image
// replaces the preferences row, and put back after.
SqlResult<void> keep_device_graphics_aside(Connection& c);
SqlResult<void> put_device_graphics_back(Connection& c);

// The template's settings become the preferences of a new database, column by column.
Result<void> write_default_settings(Connection& c, const records::DefaultSettings& settings, std::int64_t now);

// A yes-or-no column's stored value: 1 or 0.
inline std::int64_t flag_value(bool value) { return value ? 1 : 0; }

}  // namespace vantarel::storage
