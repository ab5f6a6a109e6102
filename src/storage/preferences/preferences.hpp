#pragma once
// The front door of preferences. The single preferences row (`app_preferences`, id 1): loading it into
// the preferences record with every value checked, the stores of the user's preference groups, and the
// bracket that makes a preference change undoable like any other labelled change; the display
// preferences, the master password's rows and the preference columns below.
//
// A store runs one UPDATE in SQLite's implicit transaction: it names no expected revision but always
// raises it, stamps `updated_at` and answers the reloaded record.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secrets.hpp"
#include "error/result.hpp"
#include "records/defaults/default_settings.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// What the preference commands are given: the pool and the same write gate as every other change.
struct PreferenceState {
    PoolHandle pool;
    std::shared_ptr<WriteGate> write_gate;
};

// Database when there is no row or a column cannot be read as its type; CorruptData when a stored
// value lies outside what the core ever writes (the row is not repaired).
Result<records::PreferencesDto> load_preferences(DatabasePool& pool);
// The same on a connection the caller holds, e.g. to read the row back inside its own transaction.
Result<records::PreferencesDto> load_preferences(Connection& connection);

// Each refuses a value outside its accepted set with InvalidPreferences before anything is written.
Result<records::PreferencesDto> store_language(DatabasePool& pool, std::string_view language);  // "en" or "nl"
Result<records::PreferencesDto> store_appearance_theme(DatabasePool& pool, records::AppearanceTheme theme);
Result<records::PreferencesDto> store_walk_speed(DatabasePool& pool, double speed);           // 2.0 to 40.0
Result<records::PreferencesDto> store_keyboard_look_speed(DatabasePool& pool, double speed);  // 0.4 to 4.0
Result<records::PreferencesDto> store_field_of_view(DatabasePool& pool, double degrees);      // 25.0 to 90.0
Result<records::PreferencesDto> store_sound_enabled(DatabasePool& pool, bool enabled);

struct LightingPreferences {
    records::LightingMode mode;
    double brightness;               // 0.0 to 2.0
    std::string_view location_name;  // trimmed; then 1 to 100 characters, no control character
    double latitude;                 // -90.0 to 90.0
    double longitude;                // -180.0 to 180.0
};
Result<records::PreferencesDto> store_lighting_preferences(DatabasePool& pool, const LightingPreferences& lighting);

// The undoable-change bracket for a preference change: the gate, then the recording; no transaction
// follows, since the store is one statement.
Result<UndoGuard> begin_preferences_change(const PreferenceState& state, std::string_view label,
                                           std::size_t limit_bytes = kMaxUndoChangesetBytes);

// The two preference groups about what the scene draws and plays: the graphics settings, which belong
// to this device and are never undoable, and the playback of videos on walls. Each store checks its
// values, runs one UPDATE of the preferences row (raising its revision, stamping `updated_at`) and
// answers the reloaded record.
// Who set the graphics: the user (the settings page), or the program fitting them to the renderer, which
// may lower them again later; a user's choice stays theirs.
enum class GraphicsChoice { ByUser, FittedByProgram };

// Every value must come from its fixed set (render distance, object budget, frame-rate limit,
// resolution scale, shadow lights, shadow resolution, in that order), else InvalidPreferences and
// nothing is written. Takes no write gate and captures no undo image.
Result<records::PreferencesDto> store_graphics_preferences(DatabasePool& pool,
                                                           const records::GraphicsPreferencesDto& graphics,
                                                           GraphicsChoice choice = GraphicsChoice::ByUser);

struct VideoPlaybackPreferences {
    bool pause_out_of_view = false;
    bool pause_outside_active_room = false;
    std::int32_t max_active_videos = 1;  // 1 to 8
};
Result<records::PreferencesDto> store_video_playback_preferences(DatabasePool& pool,
                                                                 const VideoPlaybackPreferences& playback);

// The master-password columns of the preferences row: the salt and verifier of the password whose key
// also seals every stored door answer.
// `master_salt` and `master_hash`; either is none while no master password is configured. A missing
// preferences row is a Database failure.
struct MasterColumns {
    std::optional<std::vector<std::uint8_t>> salt;
    std::optional<std::vector<std::uint8_t>> hash;
};
Result<MasterColumns> read_master_columns(Connection& c);

// Stores a new master password's salt and verifier, raising the preferences revision.
Result<void> write_master_columns(Connection& c, const crypto::Salt& salt,
                                  const std::array<std::uint8_t, 32>& verifier);

// The columns of the preferences row (`app_preferences`, id 1) that other changes write or read inside
// their own transaction: the active world, the open-item limit the workspace session shares, the
// terminal safety acknowledgement and a new database's settings. Database for a failing statement.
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
