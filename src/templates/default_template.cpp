/*
 * Turns a ZIP archive held in memory into a checked world template, or into the error kind of the
 * first rule it breaks. One pass over the entries checks each name, kind and declared size before
 * inflating the content, and sets the two JSON documents apart from what is to be placed on disk.
 * The documents and a listing of the other entries then go to the records layer, whose refusals
 * are translated into core errors. The result is returned only after every check has passed.
 */
#include "templates/default_template.hpp"

#include <zip.h>

#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "records/defaults/template_archive.hpp"
#include "util/unicode.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::templates {
namespace {

using records::TemplateFailure;

constexpr std::string_view kWorldJson = "world.json";
constexpr std::string_view kSettingsJson = "default-settings.json";
constexpr std::string_view kGuide = "AI_WORLD_BUILD_GUIDE.md";
constexpr std::string_view kContentFolder = "content";
constexpr std::string_view kContentPrefix = "content/";
constexpr std::size_t kMaxEntryNameBytes = 1024;

// Bytes outside A to Z stay as they are, so UTF-8 sequences survive. The result serves only as a
// key for finding duplicates.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A name that stays below the folder it is placed in: relative, no drive, no "." or ".." component,
// no empty component, no backslash (a separator elsewhere), no control character.
bool entry_name_safe(std::string_view name) {
    // The limit counts bytes, not characters.
    if (name.empty() || name.size() > kMaxEntryNameBytes || !util::is_valid_utf8(name)) return false;
    if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) return false;
    if (util::contains_control_character(name)) return false;
    std::size_t start = 0;
    // "content//a" splits into "content", "" and "a" and is refused at the empty part. A trailing
    // "/" also leaves an empty last part, so the loader cuts a folder's slash off first.
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// The declared-size limit of a file entry, or none for a name the template does not allow.
std::optional<std::uint64_t> file_limit(std::string_view name) {
    // The comparisons are exact: "World.json" matches none of them and is refused.
    if (name == kWorldJson) return kMaxTemplateWorldJsonBytes;
    if (name == kSettingsJson) return kMaxTemplateSettingsBytes;
    if (name == kGuide) return kMaxTemplateGuideBytes;
    // The size test keeps out a name that is the bare prefix with nothing after it.
    if (name.size() > kContentPrefix.size() && name.starts_with(kContentPrefix)) return kMaxTemplateContentFileBytes;
    return std::nullopt;
}

}  // namespace

ErrorKind template_failure_kind(TemplateFailure failure) {
    switch (failure) {
    case TemplateFailure::CorruptData: return ErrorKind::CorruptData;
    case TemplateFailure::InvalidPreferences: return ErrorKind::InvalidPreferences;
    case TemplateFailure::InvalidWorldName: return ErrorKind::InvalidWorldName;
    case TemplateFailure::InvalidWorldSize: return ErrorKind::InvalidWorldSize;
    case TemplateFailure::InvalidColor: return ErrorKind::InvalidColor;
    case TemplateFailure::InvalidPosition: return ErrorKind::InvalidPosition;
    case TemplateFailure::InvalidDoorSettings: return ErrorKind::InvalidDoorSettings;
    case TemplateFailure::InvalidManagedName: return ErrorKind::InvalidManagedName;
    case TemplateFailure::WorldLoadTooLarge: return ErrorKind::WorldLoadTooLarge;
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new enumerator is not mapped.
    return ErrorKind::CorruptData;
}

ErrorKind template_failure_kind(records::SettingsRejected) { return ErrorKind::InvalidPreferences; }

Result<void> validate_default_settings(const records::DefaultSettings& settings) {
    auto checked = records::check_default_settings(settings);
    if (!checked) return fail(template_failure_kind(checked.error()));
    return {};
}

Result<DefaultWorldTemplate> load_default_world_template() {
    return load_world_template_archive(records::default_world_template_archive());
}

Result<DefaultWorldTemplate> load_world_template_archive(std::span<const std::uint8_t> bytes) {
    zip::ZipArchive archive = zip::open_zip_in_memory(bytes);
    if (!archive) return fail(ErrorKind::CorruptData);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) return fail(ErrorKind::CorruptData);
    // Checked before the loop, so the count bounds both the work and the set of names kept.
    if (static_cast<std::uint64_t>(count) > kMaxTemplateEntries) return fail(ErrorKind::WorldLoadTooLarge);

    DefaultWorldTemplate result;
    std::optional<std::string> world_json;
    std::optional<std::string> settings_json;
    std::optional<std::string> guide;
    std::set<std::string> lowered_names;
    std::uint64_t total = 0;

    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        const std::optional<zip::ZipEntryView> entry =
            zip::read_zip_entry_view(archive.get(), index, zip::ZipNameEncoding::Guess);
        if (!entry) return fail(ErrorKind::CorruptData);
        if (entry->is_link()) return fail(ErrorKind::ManagedLinkBlocked);

        // A view into this iteration's entry, so whatever outlives the iteration copies the name.
        std::string_view name(entry->name);
        if (name.starts_with('/') || name.starts_with('\\')) return fail(ErrorKind::InvalidManagedName);
        const bool is_directory = entry->is_directory;
        // Exactly one separator goes: "content/" becomes "content", while "content//" becomes
        // "content/" and is refused by the next check.
        if (is_directory) name.remove_suffix(1);
        if (!entry_name_safe(name)) return fail(ErrorKind::InvalidManagedName);
        // "content/A.png" and "content/a.png" would be one file on a file system that ignores
        // case. With the slash already cut, a file and a folder of the same name collide here too.
        if (!lowered_names.insert(ascii_lower(name)).second) return fail(ErrorKind::CorruptData);

        if (is_directory) {
            if (name != kContentFolder && !name.starts_with(kContentPrefix)) return fail(ErrorKind::CorruptData);
            result.entries.push_back(TemplateArchiveEntry{std::string(name), {}, true});
            continue;
        }
        const std::optional<std::uint64_t> limit = file_limit(name);
        if (!limit) return fail(ErrorKind::CorruptData);
        if (entry->declared_size > *limit) return fail(ErrorKind::ManagedFileTooLarge);
        total += entry->declared_size;  // each size is at most 128 MiB and there are at most 10,000: no overflow
        if (total > kMaxTemplateTotalBytes) return fail(ErrorKind::WorldLoadTooLarge);

        // The declared size is the cap, so a false declaration costs at most one byte more. An
        // entry that declares 10 bytes and inflates to 500 stops at 11 and fails the comparison
        // below; one that inflates to 9 fails it as well.
        std::string content = VANTAREL_TRY(zip::read_zip_entry_bounded(archive.get(), index, entry->declared_size));
        if (content.size() != entry->declared_size) return fail(ErrorKind::CorruptData);
        if (name == kWorldJson) {
            world_json = std::move(content);
        } else if (name == kSettingsJson) {
            settings_json = std::move(content);
        } else {
            // Copied, because the guide is both returned as text and placed as a file. The copy
            // has to come before the move on the next line.
            if (name == kGuide) guide = content;
            result.entries.push_back(TemplateArchiveEntry{std::string(name), std::move(content), false});
        }
    }

    // The optionals tell an absent document from an empty one; an empty world.json passes here and
    // is left to the acceptance check.
    if (!world_json || !settings_json || !guide) return fail(ErrorKind::CorruptData);
    // Both guide rules come before the documents are read; every rule they precede also refuses with
    // corrupt data, so the first failure's kind is the same in either order.
    if (!util::is_valid_utf8(*guide) || util::trim_white_space(*guide).empty()) return fail(ErrorKind::CorruptData);

    // Names and kinds only: the acceptance check gets the content of the two JSON documents, but
    // not that of the listed entries.
    std::vector<records::TemplateArchiveEntryInfo> listing;
    listing.reserve(result.entries.size());
    for (const TemplateArchiveEntry& entry : result.entries) listing.push_back({entry.name, entry.is_directory});
    auto accepted = records::accept_default_world_template(*world_json, *settings_json, listing);
    if (!accepted) return fail(template_failure_kind(accepted.error().kind));

    result.manifest = std::move(accepted->manifest);
    result.settings = std::move(accepted->settings);
    result.guide = std::move(*guide);
    return result;
}

}  // namespace vantarel::templates
