#pragma once
// What the synchronisation's rows stand on: the portable aliases of local ids, the outbox's suppression
// while changes from other devices are applied, and this device's bindings of portable sources. Other
// modules include this header of the folder only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// The alias tables: every id that changes give a source (`portable_source_aliases`) or a placement
// (`portable_placement_aliases`), the canonical ids those aliases stand for and the versions recorded
// with them, as the merge of incoming changes, the registration of portable sources and boxes, the
// repairs and the removal of a world read and write them. Inside the caller's transaction; Database for a
// failing statement.

// The two alias tables share their version columns.
enum class AliasTable : std::uint8_t { Sources, Placements };

// An alias row's version columns as stored. NULL ids read as empty texts.
struct StoredAliasVersion {
    std::string alias_id;
    bool tombstone = false;
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
    std::optional<std::string> payload_json;  // none when NULL
};

struct StoredSourceAlias {
    std::optional<std::string> canonical_source_id;
    StoredAliasVersion version;
};

struct StoredPlacementAlias {
    std::optional<std::string> canonical_placement_id;
    std::optional<std::string> canonical_source_id;
    std::optional<std::string> placement_kind;
    StoredAliasVersion version;
};

Result<std::optional<StoredSourceAlias>> find_source_alias(Connection& c, std::string_view alias_id);
Result<std::optional<StoredPlacementAlias>> find_placement_alias(Connection& c, std::string_view alias_id);

// The canonical id recorded for the alias, none when there is none.
Result<std::optional<std::string>> find_canonical_id(Connection& c, AliasTable table, std::string_view alias_id);

// The aliases whose canonical id is `canonical_id`, by alias id, so that between equal versions every
// device keeps the same one.
Result<std::vector<StoredAliasVersion>> read_aliases_of_canonical(Connection& c, AliasTable table,
                                                                  std::string_view canonical_id);

// The version one change gives an alias.
struct AliasVersionWrite {
    bool tombstone = false;
    std::int64_t lamport_clock = 0;
    std::string_view device_id;
    std::string_view operation_id;
    std::string_view vector_clock_json;
    std::optional<std::string_view> payload_json;
};

// Marks the aliases deleted under the version (its payload is not written: a deleted alias has none).
Result<void> tombstone_aliases(Connection& c, AliasTable table, const std::vector<std::string>& alias_ids,
                               const AliasVersionWrite& version);

// Records the alias: its canonical id and key are set only where none is recorded yet, the version only
// when `version_wins`.
Result<void> upsert_source_alias_version(Connection& c, std::string_view alias_id,
                                         const std::optional<std::string>& canonical_source_id,
                                         const std::optional<util::Sha256Digest>& relative_path_key,
                                         const AliasVersionWrite& version, bool version_wins);

// The same for a placement alias: its canonical placement, source and kind are set only where none is
// recorded yet.
Result<void> upsert_placement_alias_version(Connection& c, std::string_view alias_id,
                                            const std::optional<std::string>& canonical_placement_id,
                                            const std::optional<std::string>& canonical_source_id,
                                            const std::optional<std::string>& placement_kind,
                                            const AliasVersionWrite& version, bool version_wins);

// The box `box_id` is its own placement of `source_id` of that kind ("explicit" or "automatic"), again
// when a tombstone stood there.
Result<void> record_portable_placement_alias(Connection& c, std::string_view box_id, std::string_view source_id,
                                             std::string_view kind, std::int64_t now);

// Deletes the aliases whose canonical placement is a box of world `world_id`.
Result<void> remove_world_placement_aliases(Connection& c, std::string_view world_id);

// The source `id` is its own portable alias (again, when a tombstone stood there).
Result<void> record_portable_source_alias(Connection& c, std::string_view id, std::int64_t now);

// Source `alias` lives on as an alias of `canonical`, and so do the aliases that named it.
Result<void> fold_portable_source_alias(Connection& c, std::string_view alias, std::string_view canonical,
                                        std::int64_t now);

// `old_id` becomes an alias of `canonical` (rewritten only when something differs), and `canonical` is
// its own alias.
Result<void> record_repaired_source_aliases(Connection& c, std::string_view old_id, std::string_view canonical,
                                            const std::optional<util::Sha256Digest>& relative_path_key,
                                            std::int64_t now);

// `alias` names placement `canonical` of `source` with `kind`; rewritten only when something differs.
Result<void> record_repaired_placement_alias(Connection& c, std::string_view alias, std::string_view canonical,
                                             std::string_view source, std::string_view kind, std::int64_t now);

// The automatic placement is its own alias (an existing row stays).
Result<void> record_automatic_placement_alias(Connection& c, std::string_view automatic_id, std::string_view source,
                                              std::int64_t now);

// The placement aliases that carry no payload or a tombstone follow the source too.
Result<void> move_remaining_placement_aliases(Connection& c, std::string_view old_id, std::string_view new_id);

// The aliases of the source and those that stand for it.
Result<void> remove_source_aliases(Connection& c, std::string_view source_id);

// The alias row of a deleted entity that nothing else still folds onto it: its own row (alias and
// canonical id both `entity_id`) while no box or source row of that id exists and no other alias not
// deleted names it as canonical. Its vector clock, none when there is no such row.
Result<std::optional<std::string>> find_own_alias_of_removed(Connection& c, AliasTable table,
                                                             std::string_view entity_id);

// Deletes the alias row of `alias_id`.
Result<void> remove_alias_row(Connection& c, AliasTable table, std::string_view alias_id);

// The placement aliases of the source that carry a payload, not deleted: alias id and payload.
struct PlacementAliasPayload {
    std::string alias_id;
    std::string payload_json;
};
Result<std::vector<PlacementAliasPayload>> placement_alias_payloads_of_source(Connection& c,
                                                                              std::string_view source_id);

// The alias names source `new_source_id` and carries `payload` from now on.
Result<void> replace_placement_alias_payload(Connection& c, std::string_view alias_id, std::string_view new_source_id,
                                             std::string_view payload, std::int64_t now);

// The flag that keeps the outbox triggers from recording rows written on behalf of other devices (or of
// a repair). Raised and lowered inside one transaction, so that no other connection ever sees it raised.

// The flag's row, lowered, unless the database has it already.
Result<void> seed_outbox_suppression(Connection& connection);

Result<void> raise_outbox_suppression(Connection& connection);
Result<void> lower_outbox_suppression(Connection& connection);

// A database whose changes nothing ever publishes (the automatic backups) keeps the flag raised for good:
// recording into its outbox would only make the file grow.
Result<void> suppress_outbox_for_good(Connection& connection);

// The `portable_source_bindings` table: where each portable source lies on this device. The rows never
// leave the device; the synchronisation reads them when it applies another device's change of a source.

struct PortableSourceBinding {
    std::string platform;
    std::string locator_native;
    util::Sha256Digest locator_hash{};
    std::optional<std::string> identity_kind;
    std::optional<std::string> identity_value;
    bool available = true;
};

// Inserts the source's binding, or replaces every other column of the one it has; stamped now.
Result<void> insert_portable_source_binding(Connection& c, std::string_view portable_source_id,
                                            const PortableSourceBinding& binding);

// None when this device has no binding for the source. Database; a locator hash that is not 32 bytes is
// a broken invariant.
Result<std::optional<PortableSourceBinding>> find_portable_source_binding(Connection& c,
                                                                          std::string_view portable_source_id);

Result<void> remove_portable_source_binding(Connection& c, std::string_view portable_source_id);

// The portable sources bound here whose file or folder is not available on this device.
Result<std::int64_t> count_unavailable_source_bindings(Connection& c);

// The binding of source `from` becomes that of `to`, unless `to` has one, which stays; `from`'s goes.
Result<void> move_portable_source_binding(Connection& c, std::string_view from, std::string_view to);

// A replacement of the synchronised projection deletes the sources and, by cascade, their bindings. They
// are kept aside on the connection first and go back before the sources are applied, so that a source
// outside the workspace folder keeps the place this device knows for it instead of becoming a ghost.
Result<void> keep_source_bindings_aside(Connection& c);
Result<void> put_source_bindings_back(Connection& c);

// Once the projection is rebuilt, the bindings whose source did not come back go.
Result<void> remove_bindings_of_missing_sources(Connection& c);

}  // namespace vantarel::storage
