/*
 * Applies incoming changes under canonical ids, so that a source several devices know by different
 * ids ends up as one. Control enters at reconcile_source_aliases, which sends boxes to the
 * placement reconciliation, sources to fold_source, and other kinds to the merge once their source
 * and box references are rewritten. fold_source first records the change under the alias it names,
 * then asks for the winner among the canonical id's aliases. That winner, which may be an older
 * stored version rather than the change just received, is what reaches the merge.
 */
#include "portable/sync/source_aliases.hpp"

#include <optional>
#include <string>
#include <vector>

#include "json/writer.hpp"
#include "portable/sync/alias_versions.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/source_bindings.hpp"
#include "rules/portable_paths.hpp"
#include "storage/sync_base/sync_base.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;

// Both members are set together or both left empty; empty means the binding gives no identity
// shared between devices, which is not an error.
struct DerivedIdentity {
    std::optional<std::string> source_id;
    std::optional<util::Sha256Digest> key;
};

// The identity a workspace-relative binding gives the source on every device; nothing for an external one.
Result<DerivedIdentity> derive_from_binding(const ActiveWorkspaceLayout& workspace, const json::Value& payload) {
    // A missing binding fails, while one of another kind returns an empty identity before
    // relativePath is looked at, so such a binding needs no path.
    const json::Value* binding = payload.find("binding");
    if (binding == nullptr || !binding->is_object()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    if (VANTAREL_TRY(require_string_member(*binding, "kind")) != "workspace_relative") return DerivedIdentity{};
    const json::Value* relative = binding->find("relativePath");
    if (relative == nullptr) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::filesystem::path path = VANTAREL_TRY(workspace_relative_source_path(workspace, *relative));
    auto derived = VANTAREL_TRY(rules::derive_portable_source_id(workspace.workspace_id, workspace.managed_root, path));
    if (!derived) return DerivedIdentity{};
    return DerivedIdentity{std::move(derived->source_id), derived->relative_path_key};
}

// Holds for an unsigned integer 1 alone: an absent member, the text "1" or the number 2 all count
// as no.
bool says_identity_version_one(const json::Value& payload) {
    const json::Value* version = payload.find("portableIdentityVersion");
    return version != nullptr && version->kind() == json::Kind::UInt && version->as_uint() == 1;
}

// Takes one source change through its alias row to the canonical source. For example, device B's
// id b whose path derives c is recorded as b -> c, and the merge then runs for c. A later deletion
// of b changes b's version, and c lives on while another alias's live version wins.
Result<void> fold_source(storage::Connection& connection, const IncomingMutationScope& scope,
                         const ws::EntityMutation& mutation) {
    const std::string& alias_id = mutation.entity_id;
    const bool tombstone = mutation.kind == ws::MutationKind::Tombstone;
    const EntityVersion incoming = envelope_version(scope.envelope);

    // A row may hold a version without a canonical id, when a deletion came before any upsert, so
    // the two are kept apart.
    std::optional<EntityVersion> stored;
    std::optional<std::string> canonical;
    if (auto recorded = VANTAREL_TRY(storage::find_source_alias(connection, alias_id))) {
        stored = VANTAREL_TRY(decode_alias_version(recorded->version)).version;
        canonical = std::move(recorded->canonical_source_id);
    }

    // Both stay empty for a deletion, which therefore adds no key and no payload to the alias row.
    std::optional<util::Sha256Digest> key;
    std::optional<std::string> stored_payload;
    if (!tombstone) {
        if (!mutation.payload || !mutation.payload->value().is_object())
            return fail(ErrorKind::InvalidWorkspaceMetadata);
        const json::Value& payload = mutation.payload->value();
        // Derived even when the canonical id is known: a missing key is filled in.
        DerivedIdentity derived = VANTAREL_TRY(derive_from_binding(scope.workspace, payload));
        key = derived.key;
        if (!canonical) {
            // With alias a and derived id c, a payload of identity version one keeps a, another
            // takes c, and one with no derived id falls back to a. A canonical id already recorded
            // skips this choice.
            if (says_identity_version_one(payload))
                canonical = alias_id;
            else if (derived.source_id)
                canonical = std::move(derived.source_id);
            else
                canonical = alias_id;
        }
        // The stored text carries the canonical id in both members, so whichever alias wins later
        // describes the same source. The mutation keeps the id its sender gave.
        json::Document doc;
        json::Value rewritten = doc.import(payload);
        rewritten = with_member(doc, rewritten, "id", string_in(doc, *canonical));
        rewritten = with_member(doc, rewritten, "portableSourceId", string_in(doc, *canonical));
        auto text = json::to_canonical(rewritten);
        if (!text) return fail(ErrorKind::CorruptData);
        stored_payload = std::move(*text);
    }
    const std::string clock = VANTAREL_TRY(alias_clock_text(scope.envelope));
    // A losing change does not stop here: it may still supply a missing canonical id or key, and
    // the winner is still worked out below.
    const bool wins = incoming_version_wins(stored, incoming);

    // A recorded canonical id or key is never changed by a change file; the version only when it wins.
    VANTAREL_TRY(storage::upsert_source_alias_version(
        connection, alias_id, canonical, key, envelope_alias_version(scope.envelope, clock, stored_payload), wins));

    // A deletion of an id no canonical source is recorded for waits in its alias row for an upsert that
    // names one, and deletes the source under its own id in the meantime, as the sender did.
    if (!canonical) return merge_incoming_mutation(connection, scope.workspace, scope.envelope, mutation, nullptr);

    // Deleting the canonical source itself deletes every alias version it beats.
    if (tombstone && *canonical == alias_id) {
        // This must precede the choice of winner, or an older live alias would bring the deleted
        // source back. Alias versions the deletion does not beat stay live and can still win.
        VANTAREL_TRY(
            tombstone_beaten_aliases(connection, AliasTable::Sources, *canonical, incoming, scope.envelope, clock));
    }

    // The canonical source, from the winner among its aliases' versions: a live alias keeps it alive.
    const std::optional<CanonicalAliasWinner> winner =
        VANTAREL_TRY(canonical_alias_winner(connection, AliasTable::Sources, "source", *canonical, scope.envelope));
    // Without a winner there is nothing to merge; the alias row written above remains.
    if (!winner) return {};
    const ws::EntityMutation merged = VANTAREL_TRY(merge_alias_source_placements(connection, winner->mutation));
    return merge_incoming_mutation(connection, scope.workspace, winner->judged, merged, nullptr);
}

}  // namespace

// Replaces alias ids in a payload's references by canonical ones. With b recorded under c and no
// row for box x, the pair b, x becomes c, x: an unknown box keeps its id. A mutation without a
// payload object, or with neither reference as text, comes back unchanged.
Result<ws::EntityMutation> merge_alias_source_placements(storage::Connection& connection,
                                                         const ws::EntityMutation& mutation) {
    if (!mutation.payload || !mutation.payload->value().is_object()) return mutation;
    const json::Value& payload = mutation.payload->value();
    const json::Value* source = payload.find("folder_source_id");
    const json::Value* box = payload.find("box_id");
    const bool names_source = source != nullptr && source->is_string();
    const bool names_box = box != nullptr && box->is_string();
    if (!names_source && !names_box) return mutation;
    json::Document doc;
    json::Value rewritten = doc.import(payload);
    if (names_source) {
        const std::string canonical = VANTAREL_TRY(resolve_canonical_source_id(connection, source->as_string()));
        rewritten = with_member(doc, rewritten, "folder_source_id", string_in(doc, canonical));
    }
    if (names_box) {
        const std::optional<std::string> canonical =
            VANTAREL_TRY(storage::find_canonical_id(connection, AliasTable::Placements, box->as_string()));
        if (canonical) rewritten = with_member(doc, rewritten, "box_id", string_in(doc, *canonical));
    }
    doc.set_root(rewritten);
    return ws::EntityMutation{mutation.kind, mutation.entity_kind, mutation.entity_id, json::Tree(std::move(doc))};
}

Result<void> reconcile_source_aliases(storage::Connection& connection, const IncomingMutationScope& scope,
                                      const ws::EntityMutation& mutation) {
    if (mutation.entity_kind == "box") return reconcile_placement_aliases(connection, scope, mutation);
    if (mutation.entity_kind == "source") return fold_source(connection, scope, mutation);
    // Only source wall posters name a source or a placement; the rest pass unchanged, uncopied.
    const json::Value* payload = mutation.payload ? &mutation.payload->value() : nullptr;
    if (payload == nullptr || (payload->find("folder_source_id") == nullptr && payload->find("box_id") == nullptr))
        return merge_incoming_mutation(connection, scope.workspace, scope.envelope, mutation, scope.rooms);
    const ws::EntityMutation merged = VANTAREL_TRY(merge_alias_source_placements(connection, mutation));
    return merge_incoming_mutation(connection, scope.workspace, scope.envelope, merged, scope.rooms);
}

}  // namespace vantarel::portable::sync
