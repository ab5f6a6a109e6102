#pragma once
// The versions recorded with the ids that changes give a source or a placement. A canonical entity is
// always derived anew from the versions of all its aliases: the winner among the live ones, or among all
// of them when none is live any more.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "json/value.hpp"
#include "portable/sync/merge_rule.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"

namespace vantarel::portable::sync {

struct AliasVersion {
    EntityVersion version;
    std::optional<json::Tree> payload;  // none for a deletion or a row written without a version
    bool tombstone = false;

    bool live() const { return !tombstone && payload.has_value(); }
};

using storage::AliasTable;

// The version of a stored alias row. CorruptData for a negative clock, InvalidWorkspaceMetadata for a
// clock or payload that does not parse.
Result<AliasVersion> decode_alias_version(const storage::StoredAliasVersion& row);

std::vector<AliasVersion> live_alias_versions(const std::vector<AliasVersion>& versions);

// The first version is the best so far; each later one replaces it only when it wins strictly.
std::optional<AliasVersion> choose_winning_alias_version(std::vector<AliasVersion> versions);

// The version the envelope gives an alias: `vector_clock` is the envelope's canonical clock text, and a
// deletion carries no payload.
storage::AliasVersionWrite envelope_alias_version(const records::workspace::ChangeEnvelope& envelope,
                                                  std::string_view vector_clock,
                                                  const std::optional<std::string>& payload);

// The envelope's vector clock as the canonical text an alias row keeps. CorruptData for a clock that
// does not serialise or a Lamport clock beyond what a row holds.
Result<std::string> alias_clock_text(const records::workspace::ChangeEnvelope& envelope);

// The canonical entity as the versions of all its aliases decide it, for sources and placements alike:
// the winner among the live ones, or among all of them when none is live, as a mutation of the
// `entity_kind` entity `canonical_id`, and the envelope judged under the winner's version (its device,
// operation and clocks replace the incoming ones; the mutations are left out, as the merge reads the
// version, never the list). None when no alias is recorded, or when the winner is a row written without a
// version (a registration's, a repair's): there is nothing to apply.
struct CanonicalAliasWinner {
    records::workspace::EntityMutation mutation;
    records::workspace::ChangeEnvelope judged;
};
Result<std::optional<CanonicalAliasWinner>> canonical_alias_winner(storage::Connection& connection, AliasTable table,
                                                                   std::string_view entity_kind,
                                                                   std::string_view canonical_id,
                                                                   const records::workspace::ChangeEnvelope& envelope);

// The recorded canonical id of a source id, or the id itself; one step, never followed further.
Result<std::string> resolve_canonical_source_id(storage::Connection& connection, std::string_view source_id);

// The versions of every alias whose canonical id is `canonical_id`, in the table's own stable order.
Result<std::vector<AliasVersion>> canonical_alias_versions(storage::Connection& connection, AliasTable table,
                                                           std::string_view canonical_id);

// Deleting a canonical entity itself: every alias of `canonical_id` whose version `incoming` beats is
// marked deleted under the envelope's version (`vector_clock` is its canonical text).
Result<void> tombstone_beaten_aliases(storage::Connection& connection, AliasTable table, std::string_view canonical_id,
                                      const EntityVersion& incoming, const records::workspace::ChangeEnvelope& envelope,
                                      std::string_view vector_clock);

}  // namespace vantarel::portable::sync
