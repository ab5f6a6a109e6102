#pragma once
// The user's preferences as the interface sees them, and the group of rendering settings that is also
// a command argument and a member of the default settings document. The records check types only; the
// allowed value sets are checked by the preference commands and by the default settings check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/codec.hpp"

namespace vantarel::records {

enum class LightingMode { Manual, Astronomical };
VANTAREL_JSON_ENUM(LightingMode, "manual", "astronomical");

enum class AppearanceTheme { Light, Dark };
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
VANTAREL_JSON_RECORD(GraphicsPreferencesDto, lenient(), field("renderDistanceChunks", &Self::render_distance_chunks),
                     field("maxRenderedObjects", &Self::max_rendered_objects),
                     field("frameRateLimit", &Self::frame_rate_limit),
                     field("resolutionScalePercent", &Self::resolution_scale_percent),
                     field("antiAliasing", &Self::anti_aliasing), field("maxShadowLights", &Self::max_shadow_lights),
                     field("shadowResolution", &Self::shadow_resolution), field("labelsEnabled", &Self::labels_enabled),
                     field("postersEnabled", &Self::posters_enabled),
                     field("transparencyEnabled", &Self::transparency_enabled),
                     field("decorationsEnabled", &Self::decorations_enabled),
                     field("floorLinesEnabled", &Self::floor_lines_enabled));

// The preferences a user sets, shared by the preferences record and the first-install settings document.
// The two list these members at different places among their own, so each describes itself with the
// two runs below.
struct PreferenceValues {
    std::string language;
    AppearanceTheme appearance_theme = AppearanceTheme::Light;
    double walk_speed = 0;
    double keyboard_look_speed = 0;
    double field_of_view = 0;
    bool sound_enabled = false;
    LightingMode lighting_mode = LightingMode::Manual;
    double light_brightness = 0;
    std::string location_name;
    double latitude = 0;
    double longitude = 0;
    bool pause_videos_out_of_view = false;
    bool pause_videos_outside_active_room = false;
    std::int32_t max_active_videos = 0;
    std::int32_t max_open_workspace_items = 0;
    GraphicsPreferencesDto graphics;

    friend bool operator==(const PreferenceValues&, const PreferenceValues&) = default;
};

// A member of PreferenceValues described as a member of the record R that derives from it.
template <class R, class M>
constexpr json::Field<R, M> preference_field(std::string_view name, M PreferenceValues::*member) {
    return json::Field<R, M>{name, member};
}

// language .. longitude, in wire order.
template <class R>
constexpr auto preference_fields_up_to_location() {
    using P = PreferenceValues;
    return std::tuple(
        preference_field<R>("language", &P::language), preference_field<R>("appearanceTheme", &P::appearance_theme),
        preference_field<R>("walkSpeed", &P::walk_speed),
        preference_field<R>("keyboardLookSpeed", &P::keyboard_look_speed),
        preference_field<R>("fieldOfView", &P::field_of_view), preference_field<R>("soundEnabled", &P::sound_enabled),
        preference_field<R>("lightingMode", &P::lighting_mode),
        preference_field<R>("lightBrightness", &P::light_brightness),
        preference_field<R>("locationName", &P::location_name), preference_field<R>("latitude", &P::latitude),
        preference_field<R>("longitude", &P::longitude));
}

// pauseVideosOutOfView .. graphics, in wire order.
template <class R>
constexpr auto preference_fields_from_videos() {
    using P = PreferenceValues;
    return std::tuple(preference_field<R>("pauseVideosOutOfView", &P::pause_videos_out_of_view),
                      preference_field<R>("pauseVideosOutsideActiveRoom", &P::pause_videos_outside_active_room),
                      preference_field<R>("maxActiveVideos", &P::max_active_videos),
                      preference_field<R>("maxOpenWorkspaceItems", &P::max_open_workspace_items),
                      preference_field<R>("graphics", &P::graphics));
}

// Describes R by its name and a tuple of fields (and record options).
template <class R, class... Items>
constexpr auto record_of(std::string_view name, std::tuple<Items...> items) {
    return std::apply([name](auto... item) { return json::record<R>(name, item...); }, items);
}

struct PreferencesDto : PreferenceValues {
    bool master_password_configured = false;
    // The graphics were set by the user, not left at the default or fitted to the renderer by the program.
    bool graphics_chosen = false;

    friend bool operator==(const PreferencesDto&, const PreferencesDto&) = default;
};
template <class = void>
[[maybe_unused]] constexpr auto vantarel_json_describe(const PreferencesDto*) {
    return record_of<PreferencesDto>(
        "PreferencesDto",
        std::tuple_cat(preference_fields_up_to_location<PreferencesDto>(),
                       std::tuple(json::field("masterPasswordConfigured", &PreferencesDto::master_password_configured)),
                       preference_fields_from_videos<PreferencesDto>(),
                       std::tuple(json::field("graphicsChosen", &PreferencesDto::graphics_chosen))));
}
VANTAREL_JSON_CODEC_DECLARATIONS(PreferencesDto);

}  // namespace vantarel::records
