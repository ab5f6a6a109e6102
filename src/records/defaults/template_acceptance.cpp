/*
 * Decides whether a default-world template may be used: two JSON texts become a manifest and
 * settings, which run through a fixed chain of checks together with the list of archive items. The
 * chain goes from the format, the source count and the settings over the world itself to its
 * elements, then to the sources and their match with the archive. The first failing check ends it
 * with a kind and a detail text. Later steps lean on earlier ones: the grid size is bounded before
 * positions are measured against it.
 */
#include "records/defaults/template_acceptance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "util/device_names.hpp"
#include "util/unicode.hpp"

namespace vantarel::records {
namespace {

using Failed = Unexpected<TemplateRejection>;

Failed refuse(TemplateFailure kind, std::string detail) { return Failed(TemplateRejection{kind, std::move(detail)}); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Folds A to Z and leaves other bytes alone, so UTF-8 text stays intact. Names that differ in the
// case of a non-ASCII letter therefore still count as different.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The parts are views into `path` and must not outlive its text. Empty parts are kept: "a//b"
// gives "a", "" and "b", and "a/" ends with "". The callers rely on this, because the empty name
// is what gets a doubled slash refused.
std::vector<std::string_view> split_names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        names.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return names;
}

// A name that is portable to every platform the workspace may be opened on.
bool portable_name_allowed(std::string_view name) {
    if (name.empty() || util::contains_control_character(name) || name.find(':') != std::string_view::npos)
        return false;
    // Windows drops a trailing space or dot, so two names could end up as one file there. This
    // line also catches "." and "..".
    if (name.back() == ' ' || name.back() == '.') return false;
    return !util::is_windows_device_name(name);
}

// The backslash is refused before the path is split, because split_names cuts at "/" alone while
// Windows takes both as separators.
bool path_text_allowed(std::string_view path) {
    return !path.empty() && path.size() <= 1024 && path.find('\0') == std::string_view::npos &&
           path.find('\\') == std::string_view::npos && !path.starts_with('/');
}

bool relative_path_allowed(std::string_view path) {
    if (!path_text_allowed(path)) return false;
    for (std::string_view name : split_names(path)) {
        if (name == ".." || !portable_name_allowed(name)) return false;
        // Reserved names are refused at any depth and in any ASCII case, so "maps/Trash/a.txt"
        // fails on its second part. Names compare whole, apart from the publish prefix:
        // "trash-old" passes, ".vantarel-publish-1" does not.
        const std::string lower = ascii_lower(name);
        if (lower == "trash" || lower == ".vantarel" || lower == "local-worlds" ||
            lower.starts_with(".vantarel-publish-"))
            return false;
    }
    return true;
}

bool archive_path_allowed(std::string_view path) {
    if (!path_text_allowed(path) || path.ends_with('/')) return false;
    for (std::string_view name : split_names(path))
        if (name == "." || name == ".." || !portable_name_allowed(name)) return false;
    return true;
}

// `path` equals an accepted one, lies inside one, or holds one (letter case ignored).
bool clashes(const std::vector<std::string>& accepted, const std::string& lower_path) {
    for (const std::string& other : accepted) {
        if (other == lower_path) return true;
        // Binds the two references by length so that one prefix test serves both directions. The
        // slash test makes whole names count: "content/a" clashes with "content/a/b" but not with
        // "content/ab".
        const auto& [shorter, longer] =
            other.size() < lower_path.size() ? std::tie(other, lower_path) : std::tie(lower_path, other);
        if (longer.size() > shorter.size() && longer.starts_with(shorter) && longer[shorter.size()] == '/') return true;
    }
    return false;
}

// A folder needs no item of its own: with just "content/a/x.txt" listed, a folder entry
// "content/a" passes through has_children. If the folder's own item is listed, that item decides.
// A file entry needs its exact item, and nothing may lie below it.
bool kind_matches_archive(const DefaultWorldEntry& entry, std::span<const TemplateArchiveEntryInfo> archive) {
    const std::string& path = entry.archive_path;
    const TemplateArchiveEntryInfo* exact = nullptr;
    bool has_children = false;
    for (const auto& e : archive) {
        if (e.name == path)
            exact = &e;
        else if (e.name.size() > path.size() && e.name.starts_with(path) && e.name[path.size()] == '/')
            has_children = true;
    }
    if (entry.kind == SourceKind::File) return exact && !exact->is_directory && !has_children;
    return exact ? exact->is_directory : has_children;
}

Expected<void, TemplateRejection> check_placement(const TemplatePlacement& p, std::int32_t w, std::int32_t d) {
    if (!template_placement_fits(p, w, d))
        return refuse(TemplateFailure::InvalidPosition, "placement outside the world");
    if (!template_color_allowed(p.color)) return refuse(TemplateFailure::InvalidColor, "placement colour");
    if (!template_label_allowed(p.label)) return refuse(TemplateFailure::InvalidDoorSettings, "placement label");
    return {};
}

// Compares each source with the ones before it, relative and archive paths in separate lists.
// Because nesting is refused as well as equality, an archive item can belong to at most one entry.
Expected<void, TemplateRejection> check_sources(const DefaultWorldManifest& manifest,
                                                std::span<const TemplateArchiveEntryInfo> archive) {
    const std::int32_t w = manifest.world.grid_width;
    const std::int32_t d = manifest.world.grid_depth;
    std::vector<std::string> relative_paths;
    std::vector<std::string> archive_paths;
    for (const DefaultWorldEntry& entry : manifest.sources) {
        if (!relative_path_allowed(entry.relative_path))
            return refuse(TemplateFailure::InvalidManagedName, "relativePath " + entry.relative_path);
        if (!archive_path_allowed(entry.archive_path))
            return refuse(TemplateFailure::InvalidManagedName, "archivePath " + entry.archive_path);
        // The guide is the one item outside the content folder that a source may name, in exactly
        // this spelling. The folder "content" itself cannot be a source: without a slash it misses
        // the prefix, and with one archive_path_allowed has refused it.
        if (entry.archive_path != "AI_WORLD_BUILD_GUIDE.md" && !entry.archive_path.starts_with("content/"))
            return refuse(TemplateFailure::CorruptData, "archivePath outside the content folder");
        std::string relative = ascii_lower(entry.relative_path);
        if (clashes(relative_paths, relative))
            return refuse(TemplateFailure::CorruptData, "relativePath repeats or nests " + entry.relative_path);
        std::string in_archive = ascii_lower(entry.archive_path);
        if (clashes(archive_paths, in_archive))
            return refuse(TemplateFailure::CorruptData, "archivePath repeats or nests " + entry.archive_path);
        // Takes the path as written, not the lowered copy, since archive names match byte for
        // byte.
        if (!kind_matches_archive(entry, archive))
            return refuse(TemplateFailure::CorruptData, "kind does not match the archive " + entry.archive_path);
        if (entry.placement) VANTAREL_TRY(check_placement(*entry.placement, w, d));
        // Stored after the clash tests, or an entry would clash with itself.
        relative_paths.push_back(std::move(relative));
        archive_paths.push_back(std::move(in_archive));
    }
    return {};
}

// The reverse of check_sources: there a source must have its item, here an item under "content/"
// must have its source. Items elsewhere, such as world.json, are passed over.
Expected<void, TemplateRejection> check_coverage(const DefaultWorldManifest& manifest,
                                                 std::span<const TemplateArchiveEntryInfo> archive) {
    for (const auto& e : archive) {
        if (!e.name.starts_with("content/")) continue;
        if (!template_entry_covers_path(manifest.sources, e.name))
            return refuse(TemplateFailure::CorruptData, "archive entry without a source: " + e.name);
    }
    return {};
}

}  // namespace

// A file entry covers its own path and nothing below it. The slash test keeps a folder "content/a"
// from covering "content/ab".
bool template_entry_covers_path(std::span<const DefaultWorldEntry> entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const DefaultWorldEntry& entry) {
        const std::string_view path = entry.archive_path;
        return name == path || (entry.kind == SourceKind::Directory && name.size() > path.size() &&
                                name.starts_with(path) && name[path.size()] == '/');
    });
}

namespace {

bool in_range(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

Expected<void, TemplateRejection> check_segments(const DefaultWorldDefinition& world) {
    const std::int64_t w = world.grid_width;
    const std::int64_t d = world.grid_depth;
    std::set<std::string_view> ids;
    std::set<std::tuple<std::int32_t, std::int32_t, PlanSegmentOrientation>> starts;
    for (const TemplateSegment& s : world.segments) {
        if (!template_element_id_allowed(s.id)) return refuse(TemplateFailure::CorruptData, "segment id");
        if (!ids.insert(s.id).second) return refuse(TemplateFailure::CorruptData, "segment id repeats: " + s.id);
        if (s.span != 1 && s.span != 2) return refuse(TemplateFailure::CorruptData, "segment span: " + s.id);
        // Widened to 64 bits before adding, so a start near the 32-bit maximum cannot wrap round
        // and seem to lie on the grid.
        const std::int64_t x = s.grid_x, z = s.grid_z, span = s.span;
        // Sections lie on grid lines, and there is one line more than there are cells. With width
        // 10 and depth 12, a horizontal section of span 2 may start at x 8 but not at 9, while its
        // line z may be 12.
        const bool on_grid = s.orientation == PlanSegmentOrientation::Horizontal
                                 ? x >= 0 && x + span <= w && in_range(z, 0, d)
                                 : in_range(x, 0, w) && z >= 0 && z + span <= d;
        if (!on_grid) return refuse(TemplateFailure::InvalidPosition, "segment outside the world: " + s.id);
        // Orientation is part of the key, so a horizontal and a vertical section may share a
        // start. Starts alone are compared, not the edges a span covers.
        if (!starts.emplace(s.grid_x, s.grid_z, s.orientation).second)
            return refuse(TemplateFailure::CorruptData, "segment start repeats: " + s.id);
        for (const std::string* c : {&s.color, &s.negative_color, &s.positive_color})
            if (!template_color_allowed(*c)) return refuse(TemplateFailure::InvalidColor, "segment colour: " + s.id);
        if (!template_label_allowed(s.label))
            return refuse(TemplateFailure::InvalidDoorSettings, "segment label: " + s.id);
    }
    return {};
}

Expected<void, TemplateRejection> check_floor_lines(const DefaultWorldDefinition& world) {
    const std::int64_t w = world.grid_width;
    const std::int64_t d = world.grid_depth;
    std::set<std::string_view> ids;
    for (const TemplateFloorLine& l : world.floor_lines) {
        if (!template_element_id_allowed(l.id)) return refuse(TemplateFailure::CorruptData, "floor line id");
        if (!ids.insert(l.id).second) return refuse(TemplateFailure::CorruptData, "floor line id repeats: " + l.id);
        // Both ends are grid points, so the width and depth themselves are allowed. The line may
        // run at any angle.
        if (!in_range(l.start_grid_x, 0, w) || !in_range(l.end_grid_x, 0, w) || !in_range(l.start_grid_z, 0, d) ||
            !in_range(l.end_grid_z, 0, d))
            return refuse(TemplateFailure::CorruptData, "floor line outside the world: " + l.id);
        if (l.start_grid_x == l.end_grid_x && l.start_grid_z == l.end_grid_z)
            return refuse(TemplateFailure::CorruptData, "floor line without length: " + l.id);
        if (!template_color_allowed(l.color))
            return refuse(TemplateFailure::InvalidColor, "floor line colour: " + l.id);
    }
    return {};
}

Expected<void, TemplateRejection> check_lights(const DefaultWorldDefinition& world) {
    std::set<std::string_view> ids;
    for (const TemplateLight& l : world.lights) {
        if (!template_element_id_allowed(l.id)) return refuse(TemplateFailure::CorruptData, "light id");
        if (!ids.insert(l.id).second) return refuse(TemplateFailure::CorruptData, "light id repeats: " + l.id);
        if (!in_range(l.grid_x, 0, world.grid_width) || !in_range(l.grid_z, 0, world.grid_depth))
            return refuse(TemplateFailure::CorruptData, "light outside the world: " + l.id);
    }
    return {};
}

Expected<void, TemplateRejection> check_cabinets(const DefaultWorldDefinition& world) {
    std::set<std::string_view> ids;
    for (const TemplateCabinet& c : world.cabinets) {
        if (!template_element_id_allowed(c.id)) return refuse(TemplateFailure::CorruptData, "cabinet id");
        if (!ids.insert(c.id).second) return refuse(TemplateFailure::CorruptData, "cabinet id repeats: " + c.id);
        // A cabinet occupies a cell and so stops at size - 1, whereas a light sits on a grid point
        // and may reach the size itself. A wrong rotation shares this refusal and its text.
        if (!in_range(c.grid_x, 0, std::int64_t{world.grid_width} - 1) ||
            !in_range(c.grid_z, 0, std::int64_t{world.grid_depth} - 1) || !in_range(c.rotation_quarter_turns, 0, 3))
            return refuse(TemplateFailure::CorruptData, "cabinet outside the world: " + c.id);
    }
    return {};
}

}  // namespace

bool template_color_allowed(std::string_view color) {
    // The length test must come first: it makes color[0] and the step past it valid for an empty
    // text.
    return color.size() == 7 && color[0] == '#' && std::all_of(color.begin() + 1, color.end(), is_hex_digit);
}

bool template_element_id_allowed(std::string_view id) {
    return !id.empty() && id.size() <= 80 && !util::contains_control_character(id) &&
           id.find(':') == std::string_view::npos;
}

// A missing label, an empty one and one of white space alone are all allowed. The limit counts
// Unicode scalars of the trimmed text, not bytes, and the label itself is left untrimmed.
bool template_label_allowed(const std::optional<std::string>& label) {
    if (!label) return true;
    const std::string_view trimmed = util::trim_white_space(*label);
    return util::count_scalars(trimmed) <= 60 && !util::contains_control_character(trimmed);
}

// Measured like a label, but at least one scalar must be left after trimming, which refuses a name
// of white space alone.
bool template_world_name_allowed(std::string_view name) {
    const std::string_view trimmed = util::trim_white_space(name);
    const std::size_t length = util::count_scalars(trimmed);
    return length >= 1 && length <= 80 && !util::contains_control_character(trimmed);
}

// Poses are measured from the middle of the world: with width 11, x may run from -5.5 to 5.5. Yaw
// has no range, so the finite test is its one rule.
bool template_pose_allowed(const TemplatePose& pose, std::int32_t width, std::int32_t depth) {
    if (!std::isfinite(pose.x) || !std::isfinite(pose.z) || !std::isfinite(pose.yaw)) return false;
    return std::abs(pose.x) <= width / 2.0 && std::abs(pose.z) <= depth / 2.0;
}

// Tests the unturned extent whatever the rotation; a caller that needs the turned box on the grid
// must test that as well. A box two levels high fits at grid_y 3 (3 + 2 = 5) but not at 4.
bool template_placement_fits(const TemplatePlacement& p, std::int32_t width, std::int32_t depth) {
    if (p.grid_x < 0 || p.grid_y < 0 || p.grid_z < 0) return false;
    const BoxExtent e = box_extent(p.size);
    if (std::int64_t{p.grid_x} + e.width > width || std::int64_t{p.grid_y} + e.height > kMaxStackLevels ||
        std::int64_t{p.grid_z} + e.depth > depth)
        return false;
    return p.rotation_quarter_turns >= 0 && p.rotation_quarter_turns <= 3;
}

Expected<void, TemplateRejection> check_default_world_template(const DefaultWorldManifest& manifest,
                                                               const DefaultSettings& settings,
                                                               std::span<const TemplateArchiveEntryInfo> archive) {
    if (manifest.format != kDefaultWorldTemplateFormat || manifest.format_version != kDefaultWorldTemplateFormatVersion)
        return refuse(TemplateFailure::CorruptData, "not a default-world template of version 2");
    // This cap also bounds the pairwise path comparison in check_sources: 256 sources make at most
    // 32,640 pairs.
    if (manifest.sources.size() > kMaxTemplateSources) return refuse(TemplateFailure::CorruptData, "too many sources");
    if (!check_default_settings(settings)) return refuse(TemplateFailure::InvalidPreferences, "default settings");
    const DefaultWorldDefinition& world = manifest.world;
    if (!template_world_name_allowed(world.name)) return refuse(TemplateFailure::InvalidWorldName, "world name");
    // Has to come before the poses, elements and placements, which are measured against these
    // sizes.
    if (world.grid_width < kMinWorldCells || world.grid_width > kMaxWorldCells || world.grid_depth < kMinWorldCells ||
        world.grid_depth > kMaxWorldCells)
        return refuse(TemplateFailure::InvalidWorldSize, "world size");
    for (const std::string* c : {&world.ceiling_color, &world.floor_color, &world.boundary_north_color,
                                 &world.boundary_south_color, &world.boundary_west_color, &world.boundary_east_color})
        if (!template_color_allowed(*c)) return refuse(TemplateFailure::InvalidColor, "world colour " + *c);
    if (!template_pose_allowed(world.entry, world.grid_width, world.grid_depth))
        return refuse(TemplateFailure::InvalidPosition, "entry pose");
    if (!template_pose_allowed(world.player, world.grid_width, world.grid_depth))
        return refuse(TemplateFailure::InvalidPosition, "player pose");
    // Each list has its own limit, tested before the checks below walk through the elements.
    if (world.segments.size() > kMaxTemplateElements || world.floor_lines.size() > kMaxTemplateElements ||
        world.lights.size() > kMaxTemplateElements || world.cabinets.size() > kMaxTemplateElements)
        return refuse(TemplateFailure::WorldLoadTooLarge, "too many elements");
    VANTAREL_TRY(check_segments(world));
    VANTAREL_TRY(check_floor_lines(world));
    VANTAREL_TRY(check_lights(world));
    VANTAREL_TRY(check_cabinets(world));
    VANTAREL_TRY(check_sources(manifest, archive));
    return check_coverage(manifest, archive);
}

Expected<AcceptedTemplate, TemplateRejection> accept_default_world_template(
    std::string_view world_json, std::string_view settings_json, std::span<const TemplateArchiveEntryInfo> archive) {
    // Both texts are read before the rules run, so unreadable settings are reported ahead of, say,
    // a bad world size. A read failure is CorruptData whatever its cause, with the file name in
    // front of the reader's message.
    auto manifest = read_default_world_manifest(world_json);
    if (!manifest) return refuse(TemplateFailure::CorruptData, "world.json: " + manifest.error());
    auto settings = read_default_settings(settings_json);
    if (!settings) return refuse(TemplateFailure::CorruptData, "default-settings.json: " + settings.error());
    VANTAREL_TRY(check_default_world_template(*manifest, *settings, archive));
    return AcceptedTemplate{std::move(manifest).value(), std::move(settings).value()};
}

// Reads without applying the template rules, so a manifest from here may still break them. The
// reader's error is reduced to its text.
Expected<DefaultWorldManifest, std::string> read_default_world_manifest(std::string_view text) {
    auto manifest = json::read_text<DefaultWorldManifest>(text);
    if (!manifest) return Unexpected(manifest.error().text());
    return std::move(manifest).value();
}

}  // namespace vantarel::records
