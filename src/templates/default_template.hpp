#pragma once
// The default-world template: the ZIP archive compiled into the program, read from memory and checked
// entry by entry before anything is made from it. Loading writes nothing; the callers insert the world
// rows, seed the preferences and place the content entries below the managed root.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/defaults/default_settings.hpp"
#include "records/defaults/template_acceptance.hpp"
#include "records/defaults/template_records.hpp"

namespace vantarel::templates {

// Limits on what the archive declares, checked before a byte of an entry is inflated.
inline constexpr std::uint64_t kMaxTemplateEntries = 10'000;
inline constexpr std::uint64_t kMaxTemplateWorldJsonBytes = 4ull << 20;
inline constexpr std::uint64_t kMaxTemplateSettingsBytes = 64ull << 10;
inline constexpr std::uint64_t kMaxTemplateGuideBytes = 1ull << 20;
inline constexpr std::uint64_t kMaxTemplateContentFileBytes = 128ull << 20;
inline constexpr std::uint64_t kMaxTemplateTotalBytes = 512ull << 20;

// One archive entry that is placed below the managed root (the guide included).
struct TemplateArchiveEntry {
    std::string name;     // validated, "/"-separated, without a trailing "/"
    std::string content;  // the file's bytes; empty for a folder
    bool is_directory = false;
    friend bool operator==(const TemplateArchiveEntry&, const TemplateArchiveEntry&) = default;
};

struct DefaultWorldTemplate {
    records::DefaultWorldManifest manifest;
    records::DefaultSettings settings;
    std::string guide;                          // the text of AI_WORLD_BUILD_GUIDE.md
    std::vector<TemplateArchiveEntry> entries;  // archive order, without world.json and default-settings.json
};

// Reads and checks the embedded archive afresh on every call.
Result<DefaultWorldTemplate> load_default_world_template();

// The same for any archive held in memory; `archive` must stay alive for the call only.
Result<DefaultWorldTemplate> load_world_template_archive(std::span<const std::uint8_t> archive);

// The value sets of a settings record of this shape: InvalidPreferences when one is broken.
Result<void> validate_default_settings(const records::DefaultSettings& settings);

// The core error of the same name as a refused template rule.
ErrorKind template_failure_kind(records::TemplateFailure failure);
ErrorKind template_failure_kind(records::SettingsRejected);

}  // namespace vantarel::templates
