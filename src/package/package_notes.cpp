/*
 * Turns the omission flags, content mode and lists of a manifest into sentences for the user. The
 * import list starts as the export list and adds its own notes behind it, so the shared part
 * cannot differ and a new export note also appears after an import.
 */
#include "package/package_notes.hpp"

#include <algorithm>

namespace vantarel::package {

using records::package::PackageContentMode;
using records::world::SourceAvailability;

std::vector<std::string> describe_export_omissions(const records::world::WorldPackageManifest& manifest) {
    std::vector<std::string> notes;
    const auto& omitted = manifest.omissions;
    if (omitted.world_password_excluded) notes.emplace_back("The world password was not included.");
    if (omitted.door_lock_answers_excluded) notes.emplace_back("Door lock answers were not included.");
    if (omitted.native_program_targets_excluded)
        notes.emplace_back("Native program targets require relinking after import.");
    if (omitted.cross_world_portals_require_relink)
        notes.emplace_back("Cross-world portal destinations require relinking after import.");
    if (manifest.content_mode == PackageContentMode::LayoutOnly) {
        notes.emplace_back(
            "Source objects remain visible as placeholders; registered source files and folders are "
            "not included.");
        // Sits inside the layout-only case, so a package with sources gets no poster note.
        if (manifest.world.poster_assets && !manifest.world.poster_assets->empty())
            notes.emplace_back("Poster artwork is included as visual layout data.");
    }
    // With the limit at 14, a world of 14 lights gets no note and one of 15 does.
    if (const std::size_t lights = manifest.world.lights.size(); lights > kMaxActiveLights)
        notes.push_back("This Level 2 world contains " + std::to_string(lights) +
                        " ceiling lights. Vantarel preserves them but activates only the first " +
                        std::to_string(kMaxActiveLights) +
                        "; no more than four nearby active lights cast dynamic shadows.");
    return notes;
}

std::vector<std::string> describe_import_omissions(const records::world::WorldPackageManifest& manifest) {
    std::vector<std::string> notes = describe_export_omissions(manifest);
    const auto& sources = manifest.world.sources;
    const auto placeholder = [](const records::world::SourceBlueprint& s) {
        return s.availability == SourceAvailability::Placeholder;
    };
    if (!manifest.world.door_locks.empty())
        notes.emplace_back("Door locks were imported as unlocked doors; configure new answers.");
    // Any availability other than Placeholder counts as included here. A world with both kinds
    // gets this note and the next; a world without sources gets neither, as any_of is false for an
    // empty list.
    if (std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return !placeholder(s); }))
        notes.emplace_back("Included folders and files are managed copies in the active Vantarel workspace.");
    if (std::any_of(sources.begin(), sources.end(), placeholder))
        notes.emplace_back(
            "Placeholder boxes and folders have no local file authority and remain visibly unavailable.");
    return notes;
}

}  // namespace vantarel::package
