/*
 * Checks what is placed in a world: loose objects, objects mounted on walls, wall posters and
 * video settings, with rules that vary by format version. The validators share one
 * WorldValidationState, whose segments, declared keys, plan segments and containers must be filled
 * before they run. Mounted objects and posters go through the same wall-mount check and claim wall
 * faces and poster assets in the same sets, so neither can take what the other holds. Claims are
 * not undone on failure, so a state that has failed, or has already been through these checks,
 * cannot be validated again.
 */
#include "package/world_objects.hpp"

#include <algorithm>

#include "package/extension_pairs.hpp"
#include "package/message_places.hpp"
#include "package/package_errors.hpp"
#include "package/version_requirements.hpp"
#include "package/world_locations.hpp"
#include "rules/grid_occupancy.hpp"
#include "rules/poster_fields.hpp"
#include "rules/user_text.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

using records::DoorSide;
using records::PlanSegmentKind;
using records::PlanSegmentOrientation;
using records::WallPosterKind;
using records::world::PosterPresentationBlueprint;
using records::world::SegmentBlueprint;

std::string_view side_name(DoorSide side) { return side == DoorSide::Negative ? "negative" : "positive"; }

// The side is one of two fixed words without a line feed, so the last line feed splits the pair
// and two different faces cannot give the same string.
std::string wall_face(std::string_view segment_key, DoorSide side) {
    return std::string(segment_key) + '\n' + std::string(side_name(side));
}

bool is_hex_color(std::string_view text) { return rules::validate_hex_color(text).has_value(); }

// The inside face of a boundary wall looks into the room: south of the north wall, east of the west one.
bool is_inside_face(records::BoundaryWallSide boundary, DoorSide side) {
    using records::BoundaryWallSide;
    // On a north or west wall the positive side faces the room, on the other boundary walls the
    // negative side. A north wall with a positive side passes; a south wall with a positive side
    // does not.
    const bool positive = boundary == BoundaryWallSide::North || boundary == BoundaryWallSide::West;
    return side == (positive ? DoorSide::Positive : DoorSide::Negative);
}

// Gives the end of a sentence that begins with the object's key. Kinds without a wording of their
// own share the general one.
std::string_view placement_reason(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::InvalidPosition: return "leaves the world bounds";
    case ErrorKind::PositionOccupied: return "collides with another source object";
    case ErrorKind::PlanIntersectsBox: return "intersects a wall, door, or window";
    case ErrorKind::InvalidSupport: return "is not fully supported from below";
    case ErrorKind::InvalidCabinetPlacement: return "collides with a storage container";
    case ErrorKind::StackTooHigh: return "exceeds the maximum stack height of 5";
    default: return "has an invalid spatial placement";
    }
}

// The suffix must be given in lower case, because just the text's tail is lowered: "Clip.MP4"
// matches ".mp4". The length test keeps the subtraction below from wrapping.
bool ends_with_ascii_lower(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    std::string tail(text.substr(text.size() - suffix.size()));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == suffix;
}

// Covered faces and presentation of a mounted source or a wall poster, with their version gates.
Result<void> validate_wall_mount(WorldValidationState& state, const std::string& segment_key, DoorSide side,
                                 const std::optional<std::vector<std::string>>& covered,
                                 const std::optional<PosterPresentationBlueprint>& presentation,
                                 const std::string& prefix) {
    // Covered keys and presentation are both mandatory from version 3 and both forbidden before
    // it. The covered faces are claimed between the two gates, so a wall error is reported ahead
    // of a presentation error.
    const std::uint32_t version = state.version;
    if (version >= 3 && !covered)
        return invalid_world_package_detail(prefix + ".coveredSegmentKeys is required for formatVersion 3");
    if (version < 3 && covered)
        return invalid_world_package_detail(prefix + ".coveredSegmentKeys requires formatVersion 3");
    // An older mount covers just its own segment. Wrapping that key in a list sends it through the
    // same checks, so versions 1 and 2 claim their wall faces too.
    const std::vector<std::string> single{segment_key};
    VANTAREL_TRY(validate_covered_wall_faces(state, segment_key, covered ? *covered : single, side, prefix));
    if (version < 3 && presentation)
        return invalid_world_package_detail(prefix + ".presentation requires formatVersion 3");
    if (version >= 3 && !presentation)
        return invalid_world_package_detail(prefix + ".presentation is required for formatVersion 3");
    if (presentation) VANTAREL_TRY(validate_poster_presentation(state, *presentation, prefix + ".presentation"));
    return {};
}

// The version gates come first and apply across kinds; the switch then checks which links the
// poster's kind needs or forbids.
Result<void> validate_poster_links(const WorldValidationState& state, const records::world::PosterBlueprint& poster,
                                   const std::string& w) {
    const std::uint32_t version = state.version;
    const bool any_world_link = poster.world_uri || poster.world_target;
    if (version == 1 && (poster.kind == WallPosterKind::InternetWorld || poster.internet_target_url))
        return invalid_world_package_detail(w + " uses an internet-world link that requires formatVersion 2");
    // From version 4 internetTargetUrl is refused for every kind, and a world link for every kind
    // but internet_world. The InternetWorld case below can therefore look at the world links alone
    // for these versions.
    if (version >= 4 &&
        (poster.internet_target_url || (poster.kind != WallPosterKind::InternetWorld && any_world_link)))
        return invalid_world_package_detail(
            w + " must use worldUri/worldTarget only for internet_world posters in formatVersion 4 or newer");
    switch (poster.kind) {
    case WallPosterKind::Website:
        if (!poster.website_url)
            return invalid_world_package_detail(w + ".websiteUrl is required for a website poster");
        if (!rules::validate_website_url(*poster.website_url))
            return invalid_world_package_detail(w + ".websiteUrl must be a non-empty http:// or https:// URL");
        if (poster.internet_target_url)
            return invalid_world_package_detail(w + ".internetTargetUrl must be null for a website poster");
        return {};
    case WallPosterKind::InternetWorld:
        if (poster.website_url)
            return invalid_world_package_detail(w + ".websiteUrl must be null for an internet-world poster");
        if (version < 4) {
            if (!poster.internet_target_url)
                return invalid_world_package_detail(w + ".internetTargetUrl is required for an internet-world poster");
            if (!url::check_public_https_url(*poster.internet_target_url))
                return invalid_world_package_detail(
                    w + ".internetTargetUrl must be a credential-free HTTPS URL without a fragment or IP-literal host");
            return {};
        }
        // Comparing the two presence flags catches both wrong cases at once: neither link given,
        // or both. A version 4 poster with just a worldTarget passes that comparison, so the
        // version test refuses it separately.
        if (poster.world_uri.has_value() == poster.world_target.has_value() || (poster.world_target && version < 5))
            return invalid_world_package_detail(w + " requires exactly one worldUri or version-5 worldTarget");
        if (poster.world_uri && !is_stable_world_uri(*poster.world_uri))
            return invalid_world_package_detail(
                w + ".worldUri must be a stable urn:uuid: world URI or a credential-free public HTTPS URI");
        if (poster.world_target) return validate_world_deep_link(*poster.world_target, w + ".worldTarget");
        return {};
    case WallPosterKind::Display:
        if (version < 3) return invalid_world_package_detail(w + ".kind display requires formatVersion 3");
        // Past its version gate a display poster follows the same rule as terminal and program
        // posters: it carries no link of any sort.
        [[fallthrough]];
    case WallPosterKind::Terminal:
    case WallPosterKind::Program:
        if (poster.website_url || poster.internet_target_url || any_world_link)
            return invalid_world_package_detail(w +
                                                " URL fields must be null for terminal, program, and display posters");
        return {};
    case WallPosterKind::Source: break;  // refused before the links are looked at
    }
    return {};
}

}  // namespace

// Text that starts with the prefix is judged as a UUID alone and does not fall back to the HTTPS
// test. The UUID just has to parse; the lowercase canonical form asked of deep-link ids is not
// required here.
bool is_stable_world_uri(std::string_view uri) {
    constexpr std::string_view kUrnPrefix = "urn:uuid:";
    if (uri.starts_with(kUrnPrefix)) return util::Uuid::parse(uri.substr(kUrnPrefix.size())).has_value();
    return url::check_public_https_url(uri).has_value();
}

// The world id is mandatory. The room, chunk and object ids are each checked if present, and none
// of them requires another, so a link may name an object without its room.
Result<void> validate_world_deep_link(const records::package::WorldDeepLinkBlueprint& link, std::string_view prefix) {
    const std::string p(prefix);
    VANTAREL_TRY(require_lowercase_canonical_uuid(link.world_id, p + ".worldId"));
    if (link.room_id) VANTAREL_TRY(require_lowercase_canonical_uuid(*link.room_id, p + ".roomId"));
    if (link.chunk_id) VANTAREL_TRY(require_lowercase_canonical_uuid(*link.chunk_id, p + ".chunkId"));
    if (link.object_id) VANTAREL_TRY(require_lowercase_canonical_uuid(*link.object_id, p + ".objectId"));
    if (link.canonical_url && !url::check_public_https_url(*link.canonical_url))
        return invalid_world_package_detail(p + ".canonicalUrl must be a safe public HTTPS URL");
    return {};
}

// Absent text passes, so a caller that needs the text must test for it separately. Text that is
// present but blank fails.
Result<void> validate_optional_bounded_text(const std::optional<std::string>& text, std::string_view field,
                                            std::size_t max_characters, bool line_feeds) {
    if (!text) return {};
    const std::string_view value = *text;
    // Trimming serves the blank test alone. The length is taken from the untrimmed text, so spaces
    // at the ends count towards the limit.
    bool ok = !util::trim_white_space(value).empty() && util::count_scalars(value) <= max_characters;
    if (ok) {
        auto decoded = util::decode_utf8(value);
        // The text must decode before its characters can be examined. A line feed is let through
        // when the caller allows it, as for a poster body but not a badge.
        ok = decoded.has_value() && std::none_of(decoded->begin(), decoded->end(), [&](char32_t c) {
                 return util::is_control_character(c) && !(line_feeds && c == U'\n');
             });
    }
    if (ok) return {};
    return invalid_world_package_detail(std::string(field) + " must contain 1 to " + std::to_string(max_characters) +
                                        " characters without unsupported control characters when present");
}

// Checks the anchor segment first, then walks the covered list and compares each wall with the
// anchor, claiming its face as it goes.
Result<void> validate_covered_wall_faces(WorldValidationState& state, const std::string& segment_key,
                                         const std::vector<std::string>& covered, DoorSide side,
                                         std::string_view prefix) {
    const std::string p(prefix);
    // The upper bound also keeps the repeated duplicate search below short, at eight entries or
    // fewer.
    if (covered.empty() || covered.size() > 8)
        return invalid_world_package_detail(p + ".coveredSegmentKeys must contain 1 to 8 wall keys");
    if (covered.front() != segment_key)
        return invalid_world_package_detail(p + ".segmentKey must equal the first coveredSegmentKeys entry");
    const auto anchor_at = state.segments_by_key.find(segment_key);
    if (anchor_at == state.segments_by_key.end())
        return invalid_world_package_detail(p + ".segmentKey references missing segment " + in_quotes(segment_key));
    const SegmentBlueprint& anchor = *anchor_at->second;
    if (anchor.kind != PlanSegmentKind::Wall)
        return invalid_world_package_detail(p + ".segmentKey must reference a wall");
    // Testing the anchor is enough for the whole run, because the loop requires the other walls to
    // have the same boundary side. An interior wall has no boundary side and may be used on either
    // face.
    if (anchor.boundary_side && !is_inside_face(*anchor.boundary_side, side))
        return invalid_world_package_detail(p + ".side must address the inside face of the boundary wall");
    for (std::size_t j = 0; j < covered.size(); ++j) {
        const std::string& key = covered[j];
        // Searches just the entries before j. The first entry has none before it, so it passes and
        // goes on to claim the anchor's own face.
        if (std::find(covered.begin(), covered.begin() + static_cast<std::ptrdiff_t>(j), key) !=
            covered.begin() + static_cast<std::ptrdiff_t>(j))
            return invalid_world_package_detail(p + ".coveredSegmentKeys contains duplicate " + in_quotes(key));
        const auto found = state.segments_by_key.find(key);
        if (found == state.segments_by_key.end())
            return invalid_world_package_detail(p + ".coveredSegmentKeys references missing segment " + in_quotes(key));
        const SegmentBlueprint& wall = *found->second;
        const std::int64_t step = static_cast<std::int64_t>(j);
        // Entry j must lie exactly j cells past the anchor along the wall. For a horizontal anchor
        // at x 3, z 0, the list must run x 3, 4, 5 at z 0; giving 5 before 4 fails at j 1, where 4
        // is expected. The sums are made in 64 bits so that an anchor near the integer limit
        // cannot overflow.
        const bool along =
            anchor.orientation == PlanSegmentOrientation::Horizontal
                ? wall.grid_z == anchor.grid_z && std::int64_t{wall.grid_x} == std::int64_t{anchor.grid_x} + step
                : wall.grid_x == anchor.grid_x && std::int64_t{wall.grid_z} == std::int64_t{anchor.grid_z} + step;
        if (wall.kind != PlanSegmentKind::Wall || wall.orientation != anchor.orientation ||
            wall.boundary_side != anchor.boundary_side || !along)
            return invalid_world_package_detail(
                p + ".coveredSegmentKeys must be ordered, contiguous, collinear wall segments");
        // Claims one side of one segment, so two mounts can share a wall back to back but not on
        // the same face.
        if (!state.used_wall_faces.insert(wall_face(key, side)).second)
            return invalid_world_package_detail(p + " occupies wall face " + in_quotes(key) +
                                                " on an already used side");
    }
    return {};
}

Result<void> validate_poster_presentation(WorldValidationState& state, const PosterPresentationBlueprint& presentation,
                                          std::string_view prefix) {
    const std::string q(prefix);
    VANTAREL_TRY(validate_optional_bounded_text(presentation.body, q + ".body", rules::kPosterBodyMaxCharacters, true));
    VANTAREL_TRY(
        validate_optional_bounded_text(presentation.badge, q + ".badge", rules::kPosterBadgeMaxCharacters, false));
    const std::pair<std::string_view, const std::string*> colors[] = {
        {"backgroundColor", &presentation.background_color},
        {"textColor", &presentation.text_color},
        {"accentColor", &presentation.accent_color}};
    // The three colors are mandatory and checked in this order, so the first bad one is the one
    // reported.
    for (const auto& [member, color] : colors)
        if (!is_hex_color(*color))
            return invalid_world_package_detail(q + "." + std::string(member) + " must be a #RRGGBB color");
    if (!rules::validate_poster_geometry(presentation.height_meters, presentation.vertical_center_meters, 1))
        return invalid_world_package_detail(q + " must fit between 0.2 and 5.2 metres on the 5.4-metre wall");
    // Without artwork nothing more is checked. The rules below tie the asset to one user and to
    // its alternative text.
    if (!presentation.asset_key) return {};
    const std::string& asset = *presentation.asset_key;
    // Relies on the poster asset declarations having been validated into the same state
    // beforehand; otherwise a valid key would be reported as missing.
    if (!state.declared.poster_asset_keys.contains(asset))
        return invalid_world_package_detail(q + ".assetKey references missing poster asset " + in_quotes(asset));
    // The set spans mounted objects and wall posters, so an asset used by an object cannot be used
    // again by a poster.
    if (!state.referenced_assets.insert(asset).second)
        return invalid_world_package_detail("poster asset " + in_quotes(asset) + " is referenced more than once");
    VANTAREL_TRY(validate_optional_bounded_text(presentation.image_alt, q + ".imageAlt",
                                                rules::kPosterAltTextMaxCharacters, false));
    // The bounded-text check accepts an absent value, so absence has to be refused here.
    if (!presentation.image_alt)
        return invalid_world_package_detail(q + ".imageAlt is required when assetKey is present");
    return {};
}

Result<void> validate_world_objects(WorldValidationState& state) {
    // The views borrow the keys from the manifest, which must stay unchanged while the set is in
    // use. Wall posters keep a set of their own, so an object and a poster may have the same key.
    std::unordered_set<std::string_view> keys;
    const auto& objects = state.world().objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& object = objects[i];
        const std::string name = world_entry_at("objects", i);
        if (!is_valid_package_key(object.key)) return invalid_world_package_detail(name + ".key is invalid");
        if (!keys.insert(object.key).second)
            return invalid_world_package_detail(name + ".key duplicates " + in_quotes(object.key));
        if (!state.declared.source_keys.contains(object.source_key))
            return invalid_world_package_detail(name + ".sourceKey references missing source " +
                                                in_quotes(object.source_key));
        // The insertion comes first in the condition, so the source is marked as used even where
        // sharing is allowed and a repeat is accepted.
        if (!state.used_sources.insert(object.source_key).second && !state.shared_sources)
            return invalid_world_package_detail(name +
                                                ".sourceKey references a source that another object already uses "
                                                "without the shared-source-placements feature");
        if (!validate_trimmed_display_name(object.name))
            return invalid_world_package_detail(name + ".name must be a trimmed name of 1 to 80 characters");
        if (!is_hex_color(object.color)) return invalid_world_package_detail(name + ".color must be a #RRGGBB color");
        if (object.rotation_quarter_turns < 0 || object.rotation_quarter_turns > 3)
            return invalid_world_package_detail(name + ".rotationQuarterTurns must be from 0 through 3");
        // Grid position is not looked at here. Objects without a mount are placed later by
        // validate_loose_object_placement.
        if (object.mounted) {
            const auto& mounted = *object.mounted;
            VANTAREL_TRY(validate_wall_mount(state, mounted.segment_key, mounted.side, mounted.covered_segment_keys,
                                             mounted.presentation, name + ".mounted"));
        }
    }
    return {};
}

// Follows each video entry from its object key to the object, and from there to the source, which
// must be a file shown on a wall.
Result<void> validate_wall_media_videos(WorldValidationState& state) {
    const auto videos = VANTAREL_TRY(validate_wall_media_extension(state.manifest));
    const auto& world = state.world();
    for (const auto& [key, settings] : videos) {
        const auto object = std::find_if(world.objects.begin(), world.objects.end(),
                                         [&key = key](const auto& o) { return o.key == key; });
        if (object == world.objects.end())
            return invalid_world_package_detail("wall-media video entry references missing object " + in_quotes(key));
        const auto source = std::find_if(world.sources.begin(), world.sources.end(),
                                         [&](const auto& s) { return s.key == object->source_key; });
        // The test for a missing source must precede the dereference. The file type is judged by
        // the ending of the source's display name, not by its location.
        const bool playable = object->mounted && source != world.sources.end() &&
                              source->kind == records::SourceKind::File &&
                              (ends_with_ascii_lower(source->display_name, ".mp4") ||
                               ends_with_ascii_lower(source->display_name, ".webm"));
        if (!playable)
            return invalid_world_package_detail("wall-media video entry " + in_quotes(key) +
                                                " must reference a mounted MP4 or WebM file source");
    }
    return {};
}

// Replays the placement of unmounted objects one at a time, so each is tested against the plan,
// the containers and the boxes already placed.
Result<void> validate_loose_object_placement(WorldValidationState& state) {
    const auto& world = state.world();
    std::vector<const records::world::SourceObjectBlueprint*> loose;
    for (const auto& object : world.objects)
        if (!object.mounted) loose.push_back(&object);
    // Lower objects go first so that whatever rests on them finds its support in place. If a box
    // at height 2 is listed before the one beneath it at height 0, the lower is still placed
    // first. Objects at equal height keep their list order, which keeps the reported error
    // predictable.
    std::stable_sort(loose.begin(), loose.end(), [](const auto* a, const auto* b) { return a->grid_y < b->grid_y; });
    auto occupancy = rules::GridOccupancy::build(state.plan_segments, state.containers);
    const rules::RoomSize room{world.grid_width, world.grid_depth};
    std::vector<rules::BoxPlacement> placed;
    placed.reserve(loose.size());
    for (const auto* object : loose) {
        const rules::BoxPlacement box{object->grid_x, object->grid_y, object->grid_z, object->rotation_quarter_turns,
                                      object->size};
        if (auto verdict = occupancy.try_place(box, room, placed, state.plan_segments, state.containers); !verdict)
            return invalid_world_package_detail("source object " + in_quotes(object->key) + " " +
                                                std::string(placement_reason(verdict.error().kind())));
        // Added after the verdict, so a box is not tested against itself, and later boxes can
        // collide with it or stand on it.
        placed.push_back(box);
    }
    return {};
}

Result<void> validate_wall_posters(WorldValidationState& state) {
    std::unordered_set<std::string_view> keys;
    const auto& posters = state.world().wall_posters;
    for (std::size_t i = 0; i < posters.size(); ++i) {
        const auto& poster = posters[i];
        const std::string w = world_entry_at("wallPosters", i);
        if (!is_valid_package_key(poster.key)) return invalid_world_package_detail(w + ".key is invalid");
        if (!keys.insert(poster.key).second)
            return invalid_world_package_detail(w + ".key duplicates " + in_quotes(poster.key));
        // Has to come before the link check, which has no rules for this kind and would let it
        // through.
        if (poster.kind == WallPosterKind::Source)
            return invalid_world_package_detail(w + ".kind may not be source; mounted sources belong in world.objects");
        if (!rules::validate_poster_title(poster.title))
            return invalid_world_package_detail(w + ".title must contain 1 to 80 non-control characters");
        // The mount is checked before the links, so a poster with faults in both reports the wall
        // or presentation error. By then it has claimed its wall faces.
        VANTAREL_TRY(validate_wall_mount(state, poster.segment_key, poster.side, poster.covered_segment_keys,
                                         poster.presentation, w));
        VANTAREL_TRY(validate_poster_links(state, poster, w));
    }
    return {};
}

}  // namespace vantarel::package
