// Each change waits for the write gate and captures the undo image before its values are checked, so a
// refused value costs one capture and leaves the row and the undo step as they were. A value equal to
// the stored one is still a change: the revision rises and the undo step is replaced.

#include <string>
#include <utility>

#include "commands/preferences/preference_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "storage/preferences/preferences.hpp"

namespace vantarel::commands {
namespace {

using records::PreferencesDto;

// Runs store(pool) -> Result<PreferencesDto> as the undoable change `label` on the preference state.
template <class Store>
Outcome change_preferences(const CommandCall& call, std::string_view label, Store&& store) {
    // The storage layer has its own preference state type; this one is built from the same
    // database and write gate, so the change and the store below work on the same pool.
    const dispatch::PreferenceState& shared = *call.preference_access->state;
    const storage::PreferenceState state{shared.database, shared.write_gate};
    auto change = storage::begin_preferences_change(state, label);
    // The error is wrapped as a preferences result so that it is answered the same way as a
    // refused value; store has not run at this point.
    if (!change) return dispatch::answer(Result<PreferencesDto>(Unexpected(std::move(change).error())));
    Result<PreferencesDto> stored = store(*state.pool);
    // Commits only after a successful store. If, say, storing a walk speed is refused, the commit
    // is skipped, the change ends uncommitted when it goes out of scope, and the error is
    // answered.
    if (stored) std::move(*change).commit();
    return dispatch::answer(std::move(stored));
}

}  // namespace

// The lambda refers to the parameter, which is sound because change_preferences calls it before
// returning; the setters below rely on the same.
Outcome set_language(CommandCall& call, std::string language) {
    return change_preferences(call, "Change interface language",
                              [&](storage::DatabasePool& pool) { return storage::store_language(pool, language); });
}

Outcome set_appearance_theme(CommandCall& call, records::AppearanceTheme theme) {
    return change_preferences(call, "Change interface theme", [&](storage::DatabasePool& pool) {
        return storage::store_appearance_theme(pool, theme);
    });
}

Outcome set_walk_speed(CommandCall& call, double speed) {
    return change_preferences(call, "Change walk speed",
                              [&](storage::DatabasePool& pool) { return storage::store_walk_speed(pool, speed); });
}

Outcome set_keyboard_look_speed(CommandCall& call, double speed) {
    return change_preferences(call, "Change keyboard turn speed", [&](storage::DatabasePool& pool) {
        return storage::store_keyboard_look_speed(pool, speed);
    });
}

// The undo label speaks of zoom, but the value stored is the field of view in degrees.
Outcome set_field_of_view(CommandCall& call, double degrees) {
    return change_preferences(call, "Change 3D zoom",
                              [&](storage::DatabasePool& pool) { return storage::store_field_of_view(pool, degrees); });
}

Outcome set_sound_enabled(CommandCall& call, bool enabled) {
    return change_preferences(call, "Change sound setting",
                              [&](storage::DatabasePool& pool) { return storage::store_sound_enabled(pool, enabled); });
}

// All five values go into one store call, so they are accepted or refused together and a single
// undo step takes them back.
Outcome set_lighting_preferences(CommandCall& call, records::LightingMode mode, double brightness,
                                 std::string location_name, double latitude, double longitude) {
    return change_preferences(call, "Change lighting", [&](storage::DatabasePool& pool) {
        return storage::store_lighting_preferences(
            pool, storage::LightingPreferences{mode, brightness, location_name, latitude, longitude});
    });
}

// Works on the local state behind local access and not on the preference state, so it cannot use
// change_preferences; run_undoable_change takes over the begin and commit steps. The three values
// are gathered first and stored together, and a refused store leaves the lambda before anything is
// reported as changed.
Outcome set_video_playback_preferences(CommandCall& call, bool pause_out_of_view, bool pause_outside_active_room,
                                       std::int32_t max_active_videos) {
    storage::VideoPlaybackPreferences playback;
    playback.pause_out_of_view = pause_out_of_view;
    playback.pause_outside_active_room = pause_outside_active_room;
    playback.max_active_videos = max_active_videos;
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Change wall video playback",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PreferencesDto>> {
            auto stored = VANTAREL_TRY(storage::store_video_playback_preferences(*state.database, playback));
            return dispatch::changed(std::move(stored));
        }));
}

}  // namespace vantarel::commands
