#pragma once
// The single preferences row (`app_preferences`, id 1): loading it into the preferences record with
// every value checked, the stores of the user's preference groups, and the bracket that makes a
// preference change undoable like any other labelled change.
//
// A store runs one UPDATE in SQLite's implicit transaction: it names no expected revision but always
// raises it, stamps `updated_at` and answers the reloaded record.

#include <memory>
#include <string_view>

#include "error/result.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/database/database.hpp"
#include "storage/database/undo.hpp"
#include "storage/database/write_gate.hpp"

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

}  // namespace vantarel::storage
