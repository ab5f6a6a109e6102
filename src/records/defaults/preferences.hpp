#pragma once
// The user's preferences as the interface sees them, and the group of rendering settings that is also
// a command argument and a member of the default settings document. The records check types only; the
// allowed value sets are checked by the preference commands and by the default settings check.

#include <cstdint>
#include <optional>
#include <string>

#include "json/codec.hpp"

namespace vantarel::records {

enum class LightingMode { manual, astronomical };
VANTAREL_JSON_ENUM(LightingMode, "manual", "astronomical");

enum class AppearanceTheme { light, dark };
VANTAREL_JSON_ENUM(AppearanceTheme, "light", "dark");

// Undeclared members are ignored wherever this is read, the strict settings document included.
struct GraphicsPreferencesDto {
    std::int32_t render_distance_chunks = 3;
    std::optional<std::int32_t> max_rendered_objects;  // none: unlimited
    std::optional<std::int32_t> frame_rate_limit;      // none: unlimited
    std::int32_t resolution_scale_percent = 100;
    bool anti_aliasing = true;
    std::int32_t max_shadow_lights = 4;
    std::int32_t shadow_resolution = 512;
    bool labels_enabled = true;
    bool posters_enabled = true;
    bool transparency_enabled = true;
    bool decorations_enabled = true;
    bool floor_lines_enabled = true;

    friend bool operator==(const GraphicsPreferencesDto&, const GraphicsPreferencesDto&) = default;
};
VANTAREL_JSON_RECORD(GraphicsPreferencesDto, lenient(),
                     field("renderDistanceChunks", &Self::render_distance_chunks),
                     field("maxRenderedObjects", &Self::max_rendered_objects),
                     field("frameRateLimit", &Self::frame_rate_limit),
                     field("resolutionScalePercent", &Self::resolution_scale_percent),
                     field("antiAliasing", &Self::anti_aliasing),
                     field("maxShadowLights", &Self::max_shadow_lights),
                     field("shadowResolution", &Self::shadow_resolution),
                     field("labelsEnabled", &Self::labels_enabled),
                     field("postersEnabled", &Self::posters_enabled),
                     field("transparencyEnabled", &Self::transparency_enabled),
                     field("decorationsEnabled", &Self::decorations_enabled),
                     field("floorLinesEnabled", &Self::floor_lines_enabled));

struct PreferencesDto {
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
    bool master_password_configured = false;
    bool pause_videos_out_of_view = false;
    bool pause_videos_outside_active_room = false;
    std::int32_t max_active_videos = 0;
    std::int32_t max_open_workspace_items = 0;
    GraphicsPreferencesDto graphics;

    friend bool operator==(const PreferencesDto&, const PreferencesDto&) = default;
};
VANTAREL_JSON_RECORD(PreferencesDto, field("language", &Self::language),
                     field("appearanceTheme", &Self::appearance_theme), field("walkSpeed", &Self::walk_speed),
                     field("keyboardLookSpeed", &Self::keyboard_look_speed),
                     field("fieldOfView", &Self::field_of_view), field("soundEnabled", &Self::sound_enabled),
                     field("lightingMode", &Self::lighting_mode),
                     field("lightBrightness", &Self::light_brightness),
                     field("locationName", &Self::location_name), field("latitude", &Self::latitude),
                     field("longitude", &Self::longitude),
                     field("masterPasswordConfigured", &Self::master_password_configured),
                     field("pauseVideosOutOfView", &Self::pause_videos_out_of_view),
                     field("pauseVideosOutsideActiveRoom", &Self::pause_videos_outside_active_room),
                     field("maxActiveVideos", &Self::max_active_videos),
                     field("maxOpenWorkspaceItems", &Self::max_open_workspace_items),
                     field("graphics", &Self::graphics));

}  // namespace vantarel::records
