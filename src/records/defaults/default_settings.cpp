/*
 * Parses the settings document and judges its values in two separate steps: a successful read
 * proves only form and types, so the check must follow before the values are used. Values outside
 * the rules are refused, never clamped or replaced. The graphics rules stand in their own function
 * so that other callers can apply the same sets.
 */
#include "records/defaults/default_settings.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "util/unicode.hpp"

namespace vantarel::records {
namespace {

// Both ends count as inside: a field of view of 25 or 90 passes, 24.9 does not. NaN and infinities
// fail.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

bool one_of(std::int32_t v, std::initializer_list<std::int32_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

bool optional_one_of(const std::optional<std::int32_t>& v, std::initializer_list<std::int32_t> allowed) {
    // No value passes without a look at the list. A present 0 is refused, as neither list used
    // below holds it.
    return !v || one_of(*v, allowed);
}

// Not blank once trimmed, at most 100 scalar values untrimmed, no control character.
bool location_name_allowed(std::string_view name) {
    // Blankness is judged on the trimmed name but length on the raw one, so 99 letters with two
    // trailing spaces make 101 and fail.
    return !util::trim_white_space(name).empty() && util::count_scalars(name) <= 100 &&
           !util::contains_control_character(name);
}

}  // namespace

Expected<DefaultSettings, std::string> read_default_settings(std::string_view text) {
    auto settings = json::read_text<DefaultSettings>(text);
    if (!settings) return Unexpected(settings.error().text());
    return std::move(settings).value();
}

bool graphics_preferences_allowed(const GraphicsPreferencesDto& g) {
    return one_of(g.render_distance_chunks, {1, 3, 5, 7}) &&
           optional_one_of(g.max_rendered_objects, {500, 1000, 2000, 5000, 10000, 20000}) &&
           optional_one_of(g.frame_rate_limit, {30, 60, 90, 120}) &&
           one_of(g.resolution_scale_percent, {25, 50, 75, 100, 125, 150}) &&
           one_of(g.max_shadow_lights, {0, 1, 2, 4, 8}) && one_of(g.shadow_resolution, {256, 512, 1024});
}

Expected<void, SettingsRejected> check_default_settings(const DefaultSettings& s) {
    // Format and version must match exactly. Active videos may be any whole number from 1 to 8,
    // but open workspace items must equal a listed size, so 24 is refused.
    const bool ok = s.format == kDefaultSettingsFormat && s.format_version == kDefaultSettingsFormatVersion &&
                    (s.language == "en" || s.language == "nl") && within(s.walk_speed, 2, 40) &&
                    within(s.keyboard_look_speed, 0.4, 4) && within(s.field_of_view, 25, 90) &&
                    within(s.light_brightness, 0, 2) && location_name_allowed(s.location_name) &&
                    within(s.latitude, -90, 90) && within(s.longitude, -180, 180) && s.max_active_videos >= 1 &&
                    s.max_active_videos <= 8 && one_of(s.max_open_workspace_items, {16, 32, 64}) &&
                    graphics_preferences_allowed(s.graphics);
    if (!ok) return Unexpected(SettingsRejected{});
    return {};
}

}  // namespace vantarel::records

namespace vantarel::records {

VANTAREL_JSON_CODEC(DefaultSettings);

}  // namespace vantarel::records
