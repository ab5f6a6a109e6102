#pragma once
// default-settings.json: the first-install values of the preferences, read strictly and checked before
// they reach the preferences row.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "json/codec.hpp"
#include "records/defaults/preferences.hpp"
#include "util/expected.hpp"

namespace vantarel::records {

inline constexpr std::string_view kDefaultSettingsFormat = "vantarel.default-settings";
inline constexpr std::uint32_t kDefaultSettingsFormatVersion = 1;

struct DefaultSettings : PreferenceValues {
    std::string format;
    std::uint32_t format_version = 0;

    friend bool operator==(const DefaultSettings&, const DefaultSettings&) = default;
};
template <class = void>
[[maybe_unused]] constexpr auto vantarel_json_describe(const DefaultSettings*) {
    return record_of<DefaultSettings>(
        "DefaultSettings", std::tuple_cat(std::tuple(json::field("format", &DefaultSettings::format),
                                                     json::field("formatVersion", &DefaultSettings::format_version)),
                                          preference_fields_up_to_location<DefaultSettings>(),
                                          preference_fields_from_videos<DefaultSettings>()));
}
VANTAREL_JSON_CODEC_DECLARATIONS(DefaultSettings);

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
