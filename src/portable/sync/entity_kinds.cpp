/*
 * Holds the fixed table of the entity kinds that take part in sync and the checks a payload passes
 * before it is trusted as a row of its kind. Lookups by kind or poster owner hand out pointers
 * into that table, and the column filter decides which database columns of a kind may leave the
 * device. Payload checks come in two independent steps, identity (validate_entity_payload) and
 * kind-specific shape (validate_entity_payload_shape), while separate validators cover world links
 * and import metadata. They read only their arguments and report most refusals through
 * invalid_metadata.
 */
#include "portable/sync/entity_kinds.hpp"

#include <array>
#include <charconv>

#include "portable/sync/invalid_metadata.hpp"
#include "portable/sync/payload_members.hpp"
#include "rules/canonical_text.hpp"
#include "rules/poster_fields.hpp"
#include "url/internet_world_url.hpp"
#include "util/hex.hpp"

namespace vantarel::portable::sync {
namespace {

using std::string_view_literals::operator""sv;

// The array is constexpr at namespace scope, so pointers and spans into it stay valid for the
// whole run. Lookups scan it from the top and stop at the first match, which is why a kind name
// must appear only once.
constexpr std::array<EntityKindInfo, 12> kKinds{{
    {"room", "rooms", "world", false, std::nullopt, false},
    {"preferences", "app_preferences", std::nullopt, false, std::nullopt, true},
    {"source", "folder_sources", std::nullopt, true, std::nullopt, false},
    {"box", "boxes", "source_object", true, std::nullopt, false},
    {"segment", "plan_segments", "segment", false, std::nullopt, false},
    {"light", "plan_lights", "light", false, std::nullopt, false},
    {"floor_line", "floor_lines", "floor_line", false, std::nullopt, false},
    {"cabinet", "cabinets", "storage_container", false, std::nullopt, false},
    {"wall_poster", "wall_posters", "wall_poster", false, "normal", false},
    {"source_wall_poster", "source_wall_posters", std::nullopt, true, "source", false},
    {"poster_asset", "poster_assets", std::nullopt, true, std::nullopt, false},
    {"incoming", "managed_sync_config", std::nullopt, false, std::nullopt, true},
}};

// Preferences travel by opt-in: a new column of that table stays on the device until it is named
// here. `id` has to be in the list, or portable_table_columns would fail for this kind.
constexpr std::array kPortablePreferences{"id"sv,
                                          "language"sv,
                                          "appearance_theme"sv,
                                          "walk_speed"sv,
                                          "keyboard_look_speed"sv,
                                          "field_of_view"sv,
                                          "sound_enabled"sv,
                                          "lighting_mode"sv,
                                          "light_brightness"sv,
                                          "location_name"sv,
                                          "latitude"sv,
                                          "longitude"sv,
                                          "pause_videos_out_of_view"sv,
                                          "pause_videos_outside_active_room"sv,
                                          "max_active_videos"sv,
                                          "max_open_workspace_items"sv};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Absent, null or a string that passes `check`; any other type fails.
template <class Check>
Result<void> optional_text(const json::Value& object, std::string_view name, Check&& check) {
    const json::Value* member = object.find(name);
    if (member == nullptr || member->is_null()) return {};
    if (!member->is_string()) return invalid_metadata();
    // An empty string is not treated as absent; it goes to `check`, whose own error is returned
    // unchanged.
    return check(member->as_string());
}

// Whatever reason the URL check gives is replaced by the one metadata error, so callers see the
// same failure as for a missing or mistyped member.
Result<void> internet_world_address(std::string_view text) {
    if (!url::check_public_https_url(text)) return invalid_metadata();
    return {};
}

Result<void> website_url(std::string_view text) {
    if (!rules::validate_website_url(text)) return invalid_metadata();
    return {};
}

// The poster's kind decides which link members may be present: a website poster needs exactly its
// website address, an internet_world poster needs a target or a worldUri, and the three local
// kinds allow neither address. An unknown kind is refused.
Result<void> wall_poster_shape(const json::Value& payload) {
    const std::string_view kind = VANTAREL_TRY(require_string_member(payload, "kind"));
    // Types are settled before the kind is looked at, so the as_string calls below only ever meet
    // strings once a member is known not to be absent or null.
    for (const std::string_view name : {"website_url"sv, "internet_target_url"sv}) {
        const json::Value* member = payload.find(name);
        if (member != nullptr && !member->is_null() && !member->is_string()) return invalid_metadata();
    }
    const bool website_absent = is_absent_or_null(payload, "website_url");
    const bool target_absent = is_absent_or_null(payload, "internet_target_url");
    if (kind == "website") {
        if (website_absent || !target_absent) return invalid_metadata();
        return website_url(payload.find("website_url")->as_string());
    }
    if (kind == "internet_world") {
        if (!website_absent) return invalid_metadata();
        // With a target address, worldUri may be absent or null. Without one, worldUri is the only
        // link left and must be a string; its content is checked by the shared return below in
        // both cases.
        if (!target_absent) {
            VANTAREL_TRY(internet_world_address(payload.find("internet_target_url")->as_string()));
        } else {
            const json::Value* uri = payload.find("worldUri");
            if (uri == nullptr || !uri->is_string()) return invalid_metadata();
        }
        return optional_text(payload, "worldUri", validate_world_uri);
    }
    if (kind == "terminal" || kind == "program" || kind == "display") {
        if (!website_absent || !target_absent) return invalid_metadata();
        return {};
    }
    return invalid_metadata();
}

Result<void> segment_shape(const json::Value& payload) {
    VANTAREL_TRY(optional_text(payload, "internet_target_url", internet_world_address));
    VANTAREL_TRY(optional_text(payload, "worldUri", validate_world_uri));
    const json::Value* side_member = payload.find("boundary_side");
    // An ordinary segment ends here, with only its links checked; everything below applies to
    // boundary faces alone.
    if (side_member == nullptr || side_member->is_null()) return {};
    if (!side_member->is_string()) return invalid_metadata();

    // A boundary-wall face: one metre of a room's automatic outer wall.
    const std::string_view room_id = VANTAREL_TRY(require_string_member(payload, "room_id"));
    const std::int64_t x = VANTAREL_TRY(require_integer_member(payload, "grid_x"));
    const std::int64_t z = VANTAREL_TRY(require_integer_member(payload, "grid_z"));
    const std::string_view orientation = VANTAREL_TRY(require_string_member(payload, "orientation"));
    const std::string_view side = side_member->as_string();
    // `index` is the coordinate that runs along the wall, while the other coordinate says which
    // wall it is: -1 for north and west, 2 or more for south and east, as the room's actual size
    // is not consulted here. A west face with grid_x -1, grid_z 4 and vertical orientation gives
    // index 4.
    std::int64_t index = 0;
    bool geometry = false;
    if (side == "north") {
        index = x;
        geometry = orientation == "horizontal" && z == -1;
    } else if (side == "south") {
        index = x;
        geometry = orientation == "horizontal" && z >= 2;
    } else if (side == "west") {
        index = z;
        geometry = orientation == "vertical" && x == -1;
    } else if (side == "east") {
        index = z;
        geometry = orientation == "vertical" && x >= 2;
    } else {
        return invalid_metadata();
    }
    if (index < 0) return invalid_metadata();
    // The id is derived, not free: room "r1" with side "west" and index 4 must be called
    // "r1:boundary:west:4". Devices that create the same face therefore arrive at the same entity
    // id, and a face whose id disagrees with its position is refused.
    const std::string_view id = VANTAREL_TRY(require_string_member(payload, "id"));
    std::string expected_id(room_id);
    expected_id += ":boundary:";
    expected_id += side;
    expected_id += ':';
    expected_id += std::to_string(index);
    if (id != expected_id || !geometry) return invalid_metadata();
    if (VANTAREL_TRY(require_string_member(payload, "kind")) != "wall") return invalid_metadata();
    if (VANTAREL_TRY(require_integer_member(payload, "span")) != 1) return invalid_metadata();
    if (VANTAREL_TRY(require_integer_member(payload, "is_window")) != 0) return invalid_metadata();
    // A boundary face is plain wall, so even a link that passed the checks at the top is refused
    // here, as are a label and a portal target. Explicit nulls are accepted.
    for (const std::string_view name : {"label"sv, "portal_target_room_id"sv, "internet_target_url"sv, "worldUri"sv})
        if (!is_absent_or_null(payload, name)) return invalid_metadata();
    const std::string_view color = VANTAREL_TRY(require_string_member(payload, "color"));
    const std::string_view negative = VANTAREL_TRY(require_string_member(payload, "negative_color"));
    const std::string_view positive = VANTAREL_TRY(require_string_member(payload, "positive_color"));
    // Both sides of the face must carry the same colour as `color`; the comparison is on the exact
    // text.
    if (color != negative || color != positive) return invalid_metadata();
    return {};
}

// Both members are required, and null fails like a missing one. The lists are closed and
// case-sensitive, so a new ceiling or floor must be added here before rooms using it can pass.
Result<void> room_shape(const json::Value& payload) {
    static constexpr std::array kCeilings{"smooth"sv,     "office_grid"sv,     "industrial_concrete"sv,
                                          "wood_slats"sv, "technical_metal"sv, "acoustic_panels"sv};
    static constexpr std::array kFloors{"solid"sv,  "concrete"sv, "wood"sv, "tiles"sv,
                                        "carpet"sv, "rubber"sv,   "grass"sv};
    const json::Value* ceiling = payload.find("ceiling_style");
    if (ceiling == nullptr || !ceiling->is_string() || !listed(kCeilings, ceiling->as_string()))
        return invalid_metadata();
    const json::Value* floor = payload.find("floor_material");
    if (floor == nullptr || !floor->is_string() || !listed(kFloors, floor->as_string())) return invalid_metadata();
    return {};
}

}  // namespace

const EntityKindInfo* find_entity_kind(std::string_view kind) {
    for (const EntityKindInfo& info : kKinds)
        if (info.kind == kind) return &info;
    return nullptr;
}

std::span<const EntityKindInfo> entity_kinds() { return kKinds; }

// Kinds without a poster owner hold nullopt, which equals no string, not even an empty one, so
// they can never be returned.
const EntityKindInfo* find_poster_kind(std::string_view poster_owner) {
    for (const EntityKindInfo& info : kKinds)
        if (info.poster_owner == poster_owner) return &info;
    return nullptr;
}

std::optional<std::string_view> entity_kind_table_name(std::string_view kind) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return std::nullopt;
    return info->table;
}

// The shared exclusions are tested first and hold for every kind, listed preferences included.
// After that, preferences name what may travel, while rooms and posters name what may not: a new
// room column travels by default unless it starts with `player_` or `password_`. For `source` and
// `poster_asset` no column is portable.
bool is_portable_column(std::string_view kind, std::string_view column) {
    if (column == "revision" || column == "created_at" || column == "updated_at" || column == "storage_scope" ||
        column == "local_world_id")
        return false;
    if (kind == "room") return !column.starts_with("player_") && !column.starts_with("password_");
    if (kind == "preferences") return listed(kPortablePreferences, column);
    if (kind == "wall_poster") return column != "target_platform" && column != "target_native";
    if (kind == "source_wall_poster") return column != "document_scroll_ratio";
    if (kind == "source" || kind == "poster_asset") return false;
    return true;
}

Result<std::vector<std::string>> portable_table_columns(storage::Connection& connection, std::string_view kind,
                                                        std::string_view table) {
    std::vector<std::string> columns;
    bool has_id = false;
    // Column order is kept as the database reports it. The names are moved out of the temporary
    // list, which is not used again.
    for (std::string& name : VANTAREL_TRY(storage::read_table_column_names(connection, table))) {
        if (!is_portable_column(kind, name)) continue;
        if (name == "id") has_id = true;
        columns.push_back(std::move(name));
    }
    // Rows are matched by id, so a column set without one is useless to callers. Kinds with no
    // portable columns end here as well, whatever their table holds.
    if (!has_id) return fail(ErrorKind::CorruptData);
    return columns;
}

Result<void> validate_entity_payload(const json::Value& payload, std::string_view kind, std::string_view entity_id) {
    // A payload that is not an object is treated as having no id, which also keeps find from being
    // called on another JSON type.
    const json::Value* id = payload.is_object() ? payload.find("id") : nullptr;
    if (id == nullptr) return invalid_metadata();
    // These two kinds have an integer id, compared in its plain decimal form: id 1 matches entity
    // id "1" but not "01", and the JSON string "1" is refused.
    if (kind == "preferences" || kind == "incoming") {
        if (!is_signed_integer(*id) || std::to_string(signed_value(*id)) != entity_id) return invalid_metadata();
    } else if (!id->is_string() || id->as_string() != entity_id) {
        return invalid_metadata();
    }
    return is_valid_utf8_short(entity_id);
}

// Kinds without a case here pass unchecked, so success says nothing about their members.
Result<void> validate_entity_payload_shape(std::string_view kind, const json::Value& payload) {
    if (kind == "wall_poster") return wall_poster_shape(payload);
    if (kind == "segment") return segment_shape(payload);
    if (kind == "room") return room_shape(payload);
    return {};
}

Result<void> validate_world_uri(std::string_view uri) {
    // The prefix is 9 characters long, hence substr(9) for the UUID. It is matched
    // case-sensitively; any other text, "URN:UUID:" included, must pass as a public https address
    // instead.
    if (uri.size() >= 9 && uri.starts_with("urn:uuid:")) {
        if (!rules::require_canonical_uuid(uri.substr(9))) return invalid_metadata();
        return {};
    }
    return internet_world_address(uri);
}

Result<void> validate_derived_from(const json::Value& derived_from) {
    if (!derived_from.is_object()) return invalid_metadata();
    static constexpr std::array kNames{"worldId"sv, "roomId"sv, "chunkId"sv, "objectId"sv, "canonicalUrl"sv};
    // Unknown members are refused rather than ignored, so a new member needs its name in the list
    // above as well as a check below.
    for (const json::Member& m : derived_from.as_object())
        if (!listed(kNames, m.name)) return invalid_metadata();
    // worldId is the only required member. A malformed id here or in the loop below returns the
    // UUID rule's own error, unlike validate_world_uri, which replaces it.
    VANTAREL_TRY(rules::require_canonical_uuid(VANTAREL_TRY(require_string_member(derived_from, "worldId"))));
    for (const std::string_view name : {"roomId"sv, "chunkId"sv, "objectId"sv})
        VANTAREL_TRY(optional_text(derived_from, name, rules::require_canonical_uuid));
    return optional_text(derived_from, "canonicalUrl", internet_world_address);
}

Result<void> validate_world_standard_metadata(const json::Value& metadata) {
    if (!metadata.is_object()) return invalid_metadata();
    static constexpr std::array kNames{"derivedFrom"sv, "canonicalUrl"sv, "importedRevision"sv,
                                       "importedSnapshotDigest"sv};
    for (const json::Member& m : metadata.as_object())
        if (!listed(kNames, m.name)) return invalid_metadata();
    // The revision is the one member that must be present, and counting starts at 1, so 0 is
    // refused.
    if (VANTAREL_TRY(require_integer_member(metadata, "importedRevision")) < 1) return invalid_metadata();
    VANTAREL_TRY(optional_text(metadata, "canonicalUrl", internet_world_address));
    // The digest is checked for form only, as lower-case hex; it is not compared with any snapshot
    // here.
    VANTAREL_TRY(optional_text(metadata, "importedSnapshotDigest", [](std::string_view digest) -> Result<void> {
        if (!util::is_lower_hex_digest(digest)) return invalid_metadata();
        return {};
    }));
    // Null counts as absent for derivedFrom, but an empty object does not: it goes on to
    // validate_derived_from and fails there for want of a worldId.
    const json::Value* derived = metadata.find("derivedFrom");
    if (derived == nullptr || derived->is_null()) return {};
    return validate_derived_from(*derived);
}

}  // namespace vantarel::portable::sync
