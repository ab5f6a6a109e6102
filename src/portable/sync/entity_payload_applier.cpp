/*
 * Fills in and checks one entity's payload, then writes it through the storage functions in a
 * fixed order: world link, entity row, standard identity, world metadata, session limit, poster
 * faces. Most checks run before the first write, but some values are checked only just before the
 * write that needs them. An error can therefore follow writes already made, and this code does not
 * undo them: the caller has to roll its transaction back. Success also covers the case where the
 * row lost its place and nothing of the payload was written.
 */
#include "portable/sync/entity_payload_applier.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "json/writer.hpp"
#include "portable/sync/contested_places.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/invalid_metadata.hpp"
#include "portable/sync/payload_members.hpp"
#include "rules/canonical_text.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "storage/workspace_session/workspace_session.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/time.hpp"

namespace vantarel::portable::sync {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::size_t kMaxPosterFaces = 8;

// Payload names accepted although they are no column of the table; their values go to rows of
// their own. Passing here says nothing about the kind, which apply_entity_payload checks for each
// member separately.
bool is_extension_member(std::string_view name) {
    return name == "faces" || name == "worldUri" || name == "standardId" || name == "worldStandardMetadata";
}

Result<std::string> canonical_text(const json::Value& value) {
    auto text = json::to_canonical(value);
    if (!text) return invalid_metadata();
    return std::move(text).value();
}

// The world a poster belongs to: the room of its segment, which must be here already.
Result<std::string> room_of_segment(storage::Connection& connection, std::string_view segment_id) {
    std::optional<std::string> room = VANTAREL_TRY(storage::find_segment_room(connection, segment_id));
    // Not an invalid payload: the poster has only arrived before its segment, so the error is one
    // the caller can tell apart from a refusal.
    if (!room) return fail(ErrorKind::PortableWorkspaceDependencyPending);
    return std::move(*room);
}

// Collects every face before the single replace call, so a malformed third face fails before the
// first two reach storage. Eight faces pass and nine are refused; an empty array is valid and
// replaces the poster's faces with an empty list.
Result<void> write_faces(storage::Connection& connection, std::string_view owner, std::string_view poster_id,
                         const json::Value& faces) {
    if (!faces.is_array()) return invalid_metadata();
    if (faces.size() > kMaxPosterFaces) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    std::vector<storage::SynchronisedPosterFace> rows;
    rows.reserve(faces.size());
    for (const json::Value& face : faces.as_array()) {
        if (!face.is_object()) return invalid_metadata();
        const std::string_view segment = VANTAREL_TRY(require_string_member(face, "segmentId"));
        const std::string_view side = VANTAREL_TRY(require_string_member(face, "side"));
        const std::int64_t ordinal = VANTAREL_TRY(require_integer_member(face, "ordinal"));
        rows.push_back({std::string(segment), std::string(side), ordinal});
    }
    return storage::replace_poster_face_rows(connection, owner, poster_id, rows);
}

}  // namespace

Result<void> apply_entity_payload(storage::Connection& connection, std::string_view kind, std::string_view entity_id,
                                  const json::Value& incoming, const records::workspace::ChangeEnvelope* claimant) {
    const EntityKindInfo* info = find_entity_kind(kind);
    if (info == nullptr) return invalid_metadata();
    const std::vector<std::string> columns = VANTAREL_TRY(portable_table_columns(connection, kind, info->table));
    if (!incoming.is_object()) return invalid_metadata();

    json::Document doc;
    // A working value beside the const input, so that the room defaults can be added without
    // changing what the caller passed.
    json::Value payload = doc.import(incoming);
    if (kind == "room") {
        // Devices that predate these two columns send neither.
        if (payload.find("ceiling_style") == nullptr)
            payload = with_member(doc, payload, "ceiling_style", string_in(doc, "smooth"));
        // Only an absent member gets the default; one that is present with null stays null. A
        // filled-in member then counts as carried, so its column is among those written to the
        // row.
        if (payload.find("floor_material") == nullptr)
            payload = with_member(doc, payload, "floor_material", string_in(doc, "solid"));
    }
    // Refuses the whole payload over one unknown name instead of dropping that member.
    // Device-local columns are missing from the portable list, so they fail here too.
    for (const json::Member& m : payload.as_object()) {
        const bool column = std::find(columns.begin(), columns.end(), m.name) != columns.end();
        if (!column && !is_extension_member(m.name)) return invalid_metadata();
    }
    VANTAREL_TRY(validate_entity_payload_shape(kind, payload));

    const json::Value* standard = payload.find("standardId");
    // Checked for every kind, even one without an identity kind, for which the value is not stored
    // later.
    if (standard != nullptr) {
        if (!standard->is_string()) return invalid_metadata();
        VANTAREL_TRY(rules::require_canonical_uuid(standard->as_string()));
    }
    const json::Value* metadata = payload.find("worldStandardMetadata");
    if (metadata != nullptr) {
        if (kind != "room") return invalid_metadata();
        VANTAREL_TRY(validate_world_standard_metadata(*metadata));
    }

    // Stands after the checks above and before the first write below, so a displaced entity leaves
    // no link, identity or faces behind. Displacement is an outcome, not an error, hence the empty
    // success. Single-row kinds skip the claim, as does a call without a claimant.
    if (claimant != nullptr && !info->single_row &&
        VANTAREL_TRY(claim_contested_places(connection, *claimant, kind, entity_id, payload)) == PlaceClaim::Displaced)
        return {};

    const std::int64_t now = util::utc_now_millis();
    const json::Value* world_uri = payload.find("worldUri");
    if ((kind == "segment" || kind == "wall_poster") && world_uri != nullptr && world_uri->is_string()) {
        VANTAREL_TRY(validate_world_uri(world_uri->as_string()));
        // A segment names its room itself, while a wall poster reaches it through its segment and
        // fails as pending when that segment is not stored yet.
        const std::string world =
            kind == "segment"
                ? std::string(VANTAREL_TRY(require_string_member(payload, "room_id")))
                : VANTAREL_TRY(room_of_segment(connection, VANTAREL_TRY(require_string_member(payload, "segment_id"))));
        // Before the row: an internet-world poster without a target address needs its link first.
        VANTAREL_TRY(storage::write_world_uri_link(connection, world, kind, entity_id, world_uri->as_string(),
                                                   storage::ExistingStandardRow::Replace));
    }

    // Only columns the payload carries are named to the upsert. With columns id, room_id and side,
    // a payload of id, side and faces gives id and side: room_id is absent and faces is no column.
    // The text passed along is still the whole payload.
    std::vector<std::string> present;
    for (const std::string& column : columns)
        if (payload.find(column) != nullptr) present.push_back(column);
    if (std::find(present.begin(), present.end(), "id") == present.end()) return invalid_metadata();
    VANTAREL_TRY(
        storage::upsert_entity_row(connection, info->table, present, VANTAREL_TRY(canonical_text(payload)), now));

    // The world the identity is filed under: a room is its own world, a wall poster takes its
    // segment's room, and the remaining kinds must carry room_id as a string.
    if (standard != nullptr && info->identity_kind) {
        std::string world;
        if (kind == "room")
            world = std::string(entity_id);
        else if (kind == "wall_poster")
            world =
                VANTAREL_TRY(room_of_segment(connection, VANTAREL_TRY(require_string_member(payload, "segment_id"))));
        else
            world = std::string(VANTAREL_TRY(require_string_member(payload, "room_id")));
        VANTAREL_TRY(storage::write_world_standard_identity(connection, world, *info->identity_kind, entity_id,
                                                            standard->as_string(),
                                                            storage::ExistingStandardRow::Replace));
    }

    // An absent or null text leaves its field unset, and derivedFrom is stored as canonical JSON
    // text. Only importedRevision is required, as an integer.
    if (kind == "room" && metadata != nullptr && metadata->is_object()) {
        storage::WorldStandardMetadataRow row;
        const json::Value* url = metadata->find("canonicalUrl");
        if (url != nullptr && url->is_string()) row.canonical_url = std::string(url->as_string());
        const json::Value* derived = metadata->find("derivedFrom");
        if (derived != nullptr && !derived->is_null()) row.derived_from_json = VANTAREL_TRY(canonical_text(*derived));
        const json::Value* digest = metadata->find("importedSnapshotDigest");
        if (digest != nullptr && digest->is_string()) row.imported_snapshot_digest = std::string(digest->as_string());
        row.imported_revision = VANTAREL_TRY(require_integer_member(*metadata, "importedRevision"));
        VANTAREL_TRY(storage::write_world_standard_metadata(connection, entity_id, row, now,
                                                            storage::ExistingStandardRow::Replace));
    }

    // The limit goes to the session as well as to the settings row. Of the integers, only 16, 32
    // and 64 pass, so 48 fails the payload; an absent or non-integer value leaves the session
    // alone.
    if (kind == "preferences") {
        const json::Value* limit = payload.find("max_open_workspace_items");
        if (limit != nullptr && is_signed_integer(*limit)) {
            const std::int64_t items = signed_value(*limit);
            if (items != 16 && items != 32 && items != 64) return invalid_metadata();
            VANTAREL_TRY(storage::write_session_open_item_limit(connection, items, now));
        }
    }

    // An absent member leaves the stored faces as they are, unlike an empty array. Kinds without a
    // poster owner may not carry it.
    if (const json::Value* faces = payload.find("faces"); faces != nullptr) {
        const json::Value* id = payload.find("id");
        if (id == nullptr || !id->is_string() || !info->poster_owner) return invalid_metadata();
        VANTAREL_TRY(write_faces(connection, *info->poster_owner, id->as_string(), *faces));
    }
    return {};
}

}  // namespace vantarel::portable::sync
