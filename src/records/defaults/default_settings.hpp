#pragma once
// default-settings.json: the first-install values of the preferences, read strictly and checked before
// they reach the preferences row.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "records/defaults/preferences.hpp"
#include "util/expected.hpp"

namespace vantarel::records {

inline constexpr std::string_view kDefaultSettingsFormat = "vantarel.default-settings";
inline constexpr std::uint32_t kDefaultSettingsFormatVersion = 1;

struct DefaultSettings {
    std::string format;
    std::uint32_t format_version = 0;
    std::string language;
    AppearanceTheme appearance_theme = AppearanceTheme::light;
    double walk_speed = 0;
    double keyboard_look_speed = 0;
    double field_of_view = 0;
    bool sound_enabled = false;
    LightingMode lighting_mode = LightingMode::manual;
    double light_brightness = 0;
    std::string location_name;
    double latitude = 0;
    double longitude = 0;
    bool pause_videos_out_of_view = false;
    bool pause_videos_outside_active_room = false;
    std::int32_t max_active_videos = 0;
    std::int32_t max_open_workspace_items = 0;
    GraphicsPreferencesDto graphics;

    friend bool operator==(const DefaultSettings&, const DefaultSettings&) = default;
};
VANTAREL_JSON_RECORD(DefaultSettings, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("language", &Self::language),
                     field("appearanceTheme", &Self::appearance_theme), field("walkSpeed", &Self::walk_speed),
                     field("keyboardLookSpeed", &Self::keyboard_look_speed),
                     field("fieldOfView", &Self::field_of_view), field("soundEnabled", &Self::sound_enabled),
                     field("lightingMode", &Self::lighting_mode),
                     field("lightBrightness", &Self::light_brightness),
                     field("locationName", &Self::location_name), field("latitude", &Self::latitude),
                     field("longitude", &Self::longitude),
                     field("pauseVideosOutOfView", &Self::pause_videos_out_of_view),
                     field("pauseVideosOutsideActiveRoom", &Self::pause_videos_outside_active_room),
                     field("maxActiveVideos", &Self::max_active_videos),
                     field("maxOpenWorkspaceItems", &Self::max_open_workspace_items),
                     field("graphics", &Self::graphics));

// Strict read of the document's bytes; the failure text ends " at line L column C".
Expected<DefaultSettings, std::string> read_default_settings(std::string_view text);

// The value sets of the preferences. One failure for every broken rule: the caller reports it as
// invalid preferences, which names no member.
struct SettingsRejected {
    friend bool operator==(const SettingsRejected&, const SettingsRejected&) = default;
};
Expected<void, SettingsRejected> check_default_settings(const DefaultSettings& settings);

// The same value sets, for the graphics argument of the preference command.
bool graphics_preferences_allowed(const GraphicsPreferencesDto& graphics);

}  // namespace vantarel::records
