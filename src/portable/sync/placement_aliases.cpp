/*
 * Brings boxes that different devices made for the same folder together under one canonical
 * placement id. One function picks, from a list of mutations, the boxes to treat as automatic
 * placements when their payloads do not say; the other finds such a choice in its scope when it
 * folds in a box mutation. It records the mutation as a version of its alias, then elects a winner
 * among all aliases of the placement and passes that winner to the ordinary merge.
 */
#include "portable/sync/placement_aliases.hpp"

#include <map>
#include <optional>

#include "json/writer.hpp"
#include "portable/sync/alias_versions.hpp"
#include "portable/sync/payload_members.hpp"
#include "rules/portable_paths.hpp"
#include "storage/sync_base/sync_base.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;

bool is_managed_workspace_source(const ws::EntityMutation& mutation) {
    if (mutation.kind != ws::MutationKind::Upsert || mutation.entity_kind != "source" || !mutation.payload)
        return false;
    const json::Value& payload = mutation.payload->value();
    const json::Value* binding = payload.find("binding");
    if (binding == nullptr || !binding->is_object()) return false;
    const json::Value* kind = binding->find("kind");
    const json::Value* managed = payload.find("managed");
    return kind != nullptr && kind->is_string() && kind->as_string() == "workspace_relative" && managed != nullptr &&
           managed->is_bool() && managed->as_bool();
}

}  // namespace

// The managed sources are gathered in a pass of their own because a box may come before its source
// in the list. A box whose source is not upserted in the same list is not picked.
BoxIdSet collect_automatic_placements(const std::vector<ws::EntityMutation>& mutations) {
    std::set<std::string, std::less<>> managed;
    for (const ws::EntityMutation& mutation : mutations)
        if (is_managed_workspace_source(mutation)) managed.insert(mutation.entity_id);
    std::map<std::string, std::string, std::less<>> chosen;  // source id -> smallest box id
    for (const ws::EntityMutation& mutation : mutations) {
        if (mutation.kind != ws::MutationKind::Upsert || mutation.entity_kind != "box" || !mutation.payload) continue;
        const json::Value& payload = mutation.payload->value();
        if (!payload.is_object() || payload.find("portable_placement_kind") != nullptr) continue;
        const json::Value* source = payload.find("folder_source_id");
        if (source == nullptr || !source->is_string() || !managed.contains(source->as_string())) continue;
        auto [at, fresh] = chosen.try_emplace(std::string(source->as_string()), mutation.entity_id);
        // The smallest id wins so that the order of the mutations does not matter: b2 then b1 for
        // one source gives b1, as does b1 then b2.
        if (!fresh && mutation.entity_id < at->second) at->second = mutation.entity_id;
    }
    BoxIdSet out;
    for (auto& [source, box] : chosen) out.insert(std::move(box));
    return out;
}

// The recorded version is read before the row is written, since the incoming one is judged against
// it, and the winner is elected after, so that it takes this change into account.
Result<void> reconcile_placement_aliases(storage::Connection& connection, const IncomingMutationScope& scope,
                                         const ws::EntityMutation& mutation) {
    const std::string& alias_id = mutation.entity_id;
    const bool tombstone = mutation.kind == ws::MutationKind::Tombstone;
    const EntityVersion incoming = envelope_version(scope.envelope);

    // What is recorded of this alias.
    std::optional<EntityVersion> stored;
    std::optional<std::string> recorded_placement, recorded_source, recorded_kind;
    if (auto recorded = VANTAREL_TRY(storage::find_placement_alias(connection, alias_id))) {
        stored = VANTAREL_TRY(decode_alias_version(recorded->version)).version;
        recorded_placement = std::move(recorded->canonical_placement_id);
        recorded_source = std::move(recorded->canonical_source_id);
        recorded_kind = std::move(recorded->placement_kind);
    }

    // A deletion carries no payload to read these from, so it keeps what was recorded for the
    // alias.
    std::optional<std::string> placement = recorded_placement, source = recorded_source, kind = recorded_kind;
    std::optional<std::string> stored_payload;
    if (!tombstone) {
        if (!mutation.payload || !mutation.payload->value().is_object())
            return fail(ErrorKind::InvalidWorkspaceMetadata);
        const json::Value& payload = mutation.payload->value();
        source = VANTAREL_TRY(
            resolve_canonical_source_id(connection, VANTAREL_TRY(require_string_member(payload, "folder_source_id"))));
        // A recorded kind stays, whatever a later payload says; otherwise a box could move to
        // another placement id between versions. For a first version the payload decides, with any
        // text but "automatic" read as explicit, and then the collected set.
        if (!kind) {
            const json::Value* said = payload.find("portable_placement_kind");
            if (said != nullptr && said->is_string())
                kind = said->as_string() == "automatic" ? "automatic" : "explicit";
            else
                kind = scope.automatic_placements.contains(alias_id) ? "automatic" : "explicit";
        }
        // The automatic id depends on the workspace and the canonical source alone, so boxes b1
        // and b2 made for one folder on two devices get the same placement. An explicit box is its
        // own placement.
        placement = *kind == "automatic"
                        ? VANTAREL_TRY(rules::derive_automatic_placement_id(scope.workspace.workspace_id, *source))
                        : alias_id;
        json::Document doc;
        // The alias keeps its payload already rewritten to the canonical ids, so whichever alias
        // wins describes the same box. The mutation itself is left as it came.
        json::Value rewritten = doc.import(payload);
        rewritten = with_member(doc, rewritten, "id", string_in(doc, *placement));
        rewritten = with_member(doc, rewritten, "folder_source_id", string_in(doc, *source));
        rewritten = with_member(doc, rewritten, "portable_placement_kind", string_in(doc, *kind));
        auto text = json::to_canonical(rewritten);
        if (!text) return fail(ErrorKind::CorruptData);
        stored_payload = std::move(*text);
    }
    const std::string clock = VANTAREL_TRY(alias_clock_text(scope.envelope));
    const bool wins = incoming_version_wins(stored, incoming);

    // Called for a losing version too, with the outcome passed along. A deletion passes no payload
    // text.
    VANTAREL_TRY(storage::upsert_placement_alias_version(connection, alias_id, placement, source, kind,
                                                         envelope_alias_version(scope.envelope, clock, stored_payload),
                                                         wins));

    // A deletion of a placement no canonical box is recorded for waits in its alias row for a change that
    // names one, and deletes the box under its own id in the meantime: the sender (and this device, for a
    // box it made itself) holds it under that id, and its deletion must end here as it did there.
    if (!placement) return merge_incoming_mutation(connection, scope.workspace, scope.envelope, mutation, scope.rooms);

    // Deleting the canonical automatic placement itself deletes every alias version it has seen or beats.
    if (tombstone && *placement == alias_id && kind == "automatic") {
        // Has to precede the election below, or an alias this deletion beats could still be chosen
        // and bring the box back.
        VANTAREL_TRY(
            tombstone_beaten_aliases(connection, AliasTable::Placements, *placement, incoming, scope.envelope, clock));
    }

    // The canonical box, from the winner among its aliases' versions.
    const std::optional<CanonicalAliasWinner> canonical =
        VANTAREL_TRY(canonical_alias_winner(connection, AliasTable::Placements, "box", *placement, scope.envelope));
    // No winner means there is no canonical change to merge, though the alias version stays
    // recorded.
    if (!canonical) return {};
    // Merged under the winner's own envelope, not the one that just arrived: the winner may be an
    // earlier version of another alias.
    return merge_incoming_mutation(connection, scope.workspace, canonical->judged, canonical->mutation, scope.rooms);
}

}  // namespace vantarel::portable::sync
