/*
 * Renders a manifest as Markdown in one pass from top to bottom. render_build_guide first picks
 * the values that depend on level, mode and identity, then appends line after line to a single
 * string, with fill putting values into the lines that need them. Most of the text is fixed; the
 * rest comes from the manifest and from the package limit constants. No clock or other outside
 * state is read, so the same manifest gives the same text. The manifest is not checked here, and
 * the result is returned, not written to a file.
 */
#include "package/export/build_guide.hpp"

#include <string_view>
#include <type_traits>

#include "package/loaded_package.hpp"
#include "package/package_paths.hpp"

namespace vantarel::package {

namespace {

// Needed because text_of would take a bool as an integer and print 1 or 0.
std::string_view flag(bool value) { return value ? "true" : "false"; }

// A bare string literal converts equally well to both text overloads and would be ambiguous, so
// callers of fill pass string_view or string variables.
std::string text_of(std::string_view text) { return std::string(text); }
std::string text_of(const std::string& text) { return text; }
template <class N>
requires std::is_integral_v<N> std::string text_of(N number) { return std::to_string(number); }

// `pattern` with each "{}" replaced by the next value: texts as they are, numbers in plain decimal.
template <class... Values>
std::string fill(std::string_view pattern, const Values&... values) {
    // The array needs at least one element, so fill is called with one value or more; lines
    // without a value go straight to the line lambda.
    const std::string parts[] = {text_of(values)...};
    std::string out;
    std::size_t next = 0;
    for (std::size_t pos = 0; pos < pattern.size(); ++pos) {
        // Once the values are used up, a further "{}" is copied literally. Inserted text is not
        // scanned again, so a world name that contains "{}" does not consume the next value.
        if (pattern.compare(pos, 2, "{}") == 0 && next < sizeof...(Values)) {
            out += parts[next++];
            // Steps over the closing brace, and the loop's own increment over the opening one.
            // With "{} by {}" and 20, 30, the match at 0 appends "20", and copying resumes at
            // position 2 with the space.
            ++pos;
        } else {
            out += pattern[pos];
        }
    }
    return out;
}

}  // namespace

std::string render_build_guide(const records::world::WorldPackageManifest& manifest) {
    using records::package::ConformanceLevel;
    using records::package::PackageContentMode;
    const auto& world = manifest.world;
    // A manifest without a level is described as level_1, the same choice conformance_budget
    // makes.
    const bool level_2 = manifest.conformance_level == ConformanceLevel::Level2;
    const std::string_view level = level_2 ? "level_2" : "level_1";
    // Any value other than WithSources is written as layout_only.
    const std::string_view mode =
        manifest.content_mode == PackageContentMode::WithSources ? "with_sources" : "layout_only";
    // A world without an id still gets a guide, with this fixed word in place of the UUID.
    const std::string world_id = world.id.value_or("legacy-world");
    // These two budgets repeat max_spatial_elements and max_lights of conformance_budget as
    // literals. A change there has to be made here as well, or the guide will state other limits
    // than the reader applies.
    const unsigned entry_budget = level_2 ? 100000 : 2000;
    const unsigned light_budget = level_2 ? 1024 : 14;
    const auto& omitted = manifest.omissions;

    std::string out;
    // The text may be a view of the temporary string that fill returns; that string lives until
    // the call ends, and append has copied it by then. Each call ends its line with one newline,
    // so an empty text gives the blank line that sets Markdown blocks apart.
    auto line = [&out](std::string_view text) {
        out.append(text);
        out.push_back('\n');
    };
    line("# Vantarel World Standard build guide");
    line("");
    line("## Purpose and authority");
    line("");
    line(fill("This guide describes how to rebuild the world **{}**.", world.name));
    line(
        "`world.json` is the authoritative source of this package; where this guide and `world.json` differ, "
        "`world.json` wins. Never invent native paths, passwords, door answers, network services or permissions "
        "that the package does not declare.");
    line("");
    line("Package identity:");
    line(fill("- format: `{}`", manifest.format));
    line(fill("- format version: `{}`", manifest.format_version));
    // This line and the profiles below are fixed text and do not follow the manifest, unlike the
    // format version above them.
    line("- minimum reader version: `5`");
    line("- profiles: `archive`, `web`");
    line(fill("- permanent world UUID: `{}`", world_id));
    line(fill("- conformance level: `{}`", level));
    line(fill("- content mode: `{}`", mode));
    // The time is the one stored in the manifest, so rendering again later does not change it.
    line(fill("- exported at UTC Unix milliseconds: `{}`", manifest.exported_at_utc_ms));
    line("");
    line("## Package files and local validation");
    line("");
    line(
        "A package holds `world.json` (required); this guide, `world.schema.json` and a validator script are "
        "optional and inert; declared chunk documents below `chunks/`, poster artwork below `assets/` and "
        "included source content below `content/` complete it. Code supplied by a package is never executed: "
        "only the trusted Vantarel core validates a package, and it reports a package as valid only when every "
        "rule below holds. A world without chunk documents, artwork or content may be stored as a standalone "
        "`world.json` document.");
    line("");
    line("## Exact package limits");
    line("");
    // The limits down to the path components are read from the shared constants, so the guide
    // follows when one of them changes.
    line(fill("- ZIP file bytes: {}", kMaxPackageZipBytes));
    line(fill("- ZIP entries, files and directories together: {}", kMaxPackageZipEntries));
    line(fill("- sum of all expanded regular files, bytes: {}", kMaxPackageExpandedBytes));
    line(fill("- regular-file bytes below `content/`: {}", kMaxContentTotalBytes));
    line(fill("- one content file, bytes: {}", kMaxContentFileBytes));
    line(fill("- wall posters: {}", kMaxWallPosters));
    line(fill("- one poster asset, bytes: {}", kMaxPosterAssetBytes));
    line(fill("- all poster assets, bytes: {}", kMaxPosterAssetTotalBytes));
    line(fill("- one raster side, pixels: {}", kMaxPosterAssetDimension));
    line(fill("- decoded pixels per asset: {}", kMaxPosterAssetPixels));
    // The division is on integers and rounds down: a limit of 1,572,864 bytes would be shown as 1
    // MiB. The exact byte count stands beside it.
    line(fill("- `world.json` bytes: {} ({} MiB)", kMaxWorldJsonBytes, kMaxWorldJsonBytes / 1'048'576));
    line(fill("- the guide, the schema and the validator script, bytes each: {}", kMaxCompanionFileBytes));
    line(fill("- archive path, UTF-8 bytes: {}", kMaxPackagePathBytes));
    line(fill("- archive path, components: {}", kMaxPackagePathComponents));
    // The budget covers the eight collections together, not each of them.
    line(
        fill("- combined entries in `sources`, `objects`, `segments`, `floorLines`, `lights`, "
             "`storageContainers`, `wallPosters` and `doorLocks`: {}",
             entry_budget));
    line(fill("- ceiling-light records: {}", light_budget));
    // Fixed for both levels: a level_2 guide allows 1024 light records above and still states 14
    // active ones here.
    line("- the application activates at most 14 lights and gives dynamic shadows to at most four");
    line("- a stack of boxes is at most five cells high");
    line("");
    line("## Exact ZIP and content rules");
    line("");
    line(
        "Archive paths are relative, use `/` only, contain no empty, `.` or `..` component, no drive or device "
        "name, no control character and none of `\" * : < > ? \\ |`, and no two of them may name the same file "
        "on a case-insensitive file system. Links, encrypted entries and entries outside the declared files "
        "are refused. Each source declares its URI below `content/`; `layout_only` packages carry no content "
        "and their sources are placeholders, `with_sources` packages carry each included source below its "
        "root, bound by the integrity block. Content is extracted into a new folder of the workspace, never "
        "over existing files.");
    line("");
    line("## Exact JSON rules");
    line("");
    // The version is passed twice because fill uses each value for one placeholder only. For
    // format version 5 the sentence reads "versions 1 through 5" and "exactly 5".
    line(
        fill("Members are exact: unknown or repeated members are refused. Readers accept format "
             "versions 1 through {}; new exports use exactly {}. Version 4 and later require stable "
             "UUID keys, spatial chunks and the required feature list; every optional feature is "
             "paired with its extension. Keys are 1 to 80 ASCII letters, digits, `_` or `-`; names "
             "hold 1 to 80 visible characters; colours are `#RRGGBB`; grid positions lie within the "
             "grid; enumerations use their exact wire names.",
             manifest.format_version, manifest.format_version));
    line("");
    line("## Non-negotiable Vantarel rules");
    line("");
    line("1. The trusted native core alone reads files, runs programs and changes the database.");
    line("2. The interface never sees or sends native paths.");
    line("3. External sources are read-only; nothing writes into them.");
    line("4. Imported content becomes managed copies inside the workspace folder.");
    line("5. A click selects; opening is an explicit action.");
    line("6. Every behaviour can be tested without a network.");
    line("7. Every change to the world can be undone.");
    line("8. Capabilities are never granted by a package.");
    line("9. Door locks, passwords and program targets never travel in a package.");
    line("");
    line("## Coordinate system and world shell");
    line("");
    // The order of the values matters: width is the X extent and comes first, depth is the Z
    // extent. A width of 20 and a depth of 30 give "20 by 30".
    line(
        fill("The world uses an integer X/Z floor grid of {} by {} one-metre cells. X grows to the "
             "east, Z to the south; rotations are quarter turns clockwise. `entryPose` is where a "
             "visitor arrives and `resumePose` where the owner left off, in metres from the room's "
             "centre with yaw in radians. The ceiling, floor and four outer walls carry their own colours.",
             world.grid_width, world.grid_depth));
    line("");
    line("## Manifest collections");
    line("");
    // The headings from here on use the manifest's member names in backquotes, so a builder can
    // look each one up in `world.json`.
    line("### `segments`");
    line("Walls, doors and windows on cell edges; outer-wall faces only where a poster hangs on them.");
    line("### `floorLines`, `lights`, and `storageContainers`");
    line("Lines drawn on the floor, ceiling lights on cells, and cabinets or organiser boxes on the floor.");
    line("### `sources` and `objects`");
    line("Each source is a folder or file; each object places a source as a box or mounts it on a wall.");
    line("### `wallPosters`");
    line("Posters hang on a segment side and may cover several faces; program posters need relinking.");
    line("### `posterAssets`");
    line("Artwork is PNG, JPEG or WebP, content-addressed below `assets/` and bound by its digest.");
    line("### `doorLocks`");
    line("Locks keep their question and timeout; their answers are always excluded.");
    line("");
    line("## Complete runtime behavior");
    line("");
    line("### Navigation and interaction");
    line("Walk the grid in first person; walls and closed doors block movement.");
    line("### Sources, folders, and documents");
    line("Boxes open their folder or file; placeholders ask the user to link a local source.");
    line("### Spatial organization");
    line("Boxes stack, rotate and move into cabinets without overlapping walls.");
    line("### Floor plan, security, and posters");
    line("The floor plan is edited on cell edges; locks and passwords are set again locally.");
    line("### Managed content, settings, and feedback");
    line("Managed copies live in the workspace folder; every change is confirmed and undoable.");
    line("");
    line("## Deterministic build order");
    line("");
    // The steps follow the references between records: segments come before the posters that hang
    // on them, and sources before the objects that place them. Reordering the list would have a
    // builder refer to things that do not exist yet.
    line("1. Validate the package with the trusted core.");
    line("2. Create the world shell with its grid, colours and poses.");
    line("3. Create the segments.");
    line("4. Create the floor lines.");
    line("5. Create the lights.");
    line("6. Create the storage containers.");
    line("7. Register or link the sources.");
    line("8. Place the objects.");
    line("9. Hang the wall posters with their artwork.");
    line("10. Activate the world.");
    line("");
    line("## Validation checklist for an AI builder");
    line("");
    // States the grid size once more from the same fields as the coordinate section, so the two
    // cannot differ.
    line(fill("- The room is {} x {}; all geometry is within bounds.", world.grid_width, world.grid_depth));
    line("- Every key is unique within its collection and every reference names an existing key.");
    line("- Every asset and content file matches its integrity entry.");
    line("");
    line("## Export-specific omissions");
    line("");
    // The four flags are reported as the manifest holds them, while the closing sentence after
    // them is the same whatever their values.
    line(fill("- world password excluded: {}", flag(omitted.world_password_excluded)));
    line(fill("- door lock answers excluded: {}", flag(omitted.door_lock_answers_excluded)));
    line(fill("- native program targets excluded: {}", flag(omitted.native_program_targets_excluded)));
    line(fill("- cross-world portals require relinking: {}", flag(omitted.cross_world_portals_require_relink)));
    line("");
    line("These omissions are security boundaries: a rebuild must not fill them in and must show them to the user.");
    return out;
}

}  // namespace vantarel::package
