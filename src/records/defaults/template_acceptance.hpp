#pragma once
// The rules under which the default-world template is accepted, applied in their fixed order; the first
// broken rule refuses the whole template. Failures are this module's own kinds: the template loader maps
// each to the core error of the same name (corrupt data, invalid preferences, invalid world name, ...).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/defaults/default_settings.hpp"
#include "records/defaults/template_records.hpp"
#include "util/expected.hpp"

namespace vantarel::records {

enum class TemplateFailure {
    CorruptData,
    InvalidPreferences,
    InvalidWorldName,
    InvalidWorldSize,
    InvalidColor,
    InvalidPosition,
    InvalidDoorSettings,
    InvalidManagedName,
    WorldLoadTooLarge,
};

struct TemplateRejection {
    TemplateFailure kind;
    std::string detail;  // for the diagnostics log only; never shown to the user
};

// One entry of the template archive: its name without a trailing "/", and whether it is a folder.
struct TemplateArchiveEntryInfo {
    std::string name;
    bool is_directory = false;
};

struct AcceptedTemplate {
    DefaultWorldManifest manifest;
    DefaultSettings settings;
};

inline constexpr std::size_t kMaxTemplateSources = 256;
inline constexpr std::size_t kMaxTemplateElements = 10'000;
inline constexpr std::int32_t kMinWorldCells = 10;
inline constexpr std::int32_t kMaxWorldCells = 200;
inline constexpr std::int32_t kMaxStackLevels = 5;

// Reads world.json and default-settings.json and applies every rule in order.
Expected<AcceptedTemplate, TemplateRejection> accept_default_world_template(
    std::string_view world_json, std::string_view settings_json, std::span<const TemplateArchiveEntryInfo> archive);

// The rules after reading, for a manifest and settings already read.
Expected<void, TemplateRejection> check_default_world_template(const DefaultWorldManifest& manifest,
                                                               const DefaultSettings& settings,
                                                               std::span<const TemplateArchiveEntryInfo> archive);

// Whether an entry covers the archive item `name`: an entry's own path, or anything below a folder
// entry's path and "/". Byte for byte: letter case counts and nothing is normalised.
bool template_entry_covers_path(std::span<const DefaultWorldEntry> entries, std::string_view name);

// Single rules, shared with the size mapping.
bool template_color_allowed(std::string_view color);    // "#" and six hexadecimal digits, either case
bool template_element_id_allowed(std::string_view id);  // 1 to 80 bytes, no control character, no ":"
bool template_label_allowed(const std::optional<std::string>& label);
bool template_world_name_allowed(std::string_view name);
bool template_pose_allowed(const TemplatePose& pose, std::int32_t width, std::int32_t depth);
// A placement's cell, stack level and unturned extent on a grid of width by depth cells.
bool template_placement_fits(const TemplatePlacement& placement, std::int32_t width, std::int32_t depth);

}  // namespace vantarel::records
