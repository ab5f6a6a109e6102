#pragma once
// The `folder_sources` rows and their portable aliases, as the registrations that create or refresh a
// source write them.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "platform/source_locators.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// Which item a source is on this device: the identity kind and its bytes.
struct SourceIdentity {
    std::string kind;
    std::span<const std::uint8_t> value;
};

// A new source row: available, revision 1, seen, created and updated at `now`.
struct NewSourceRow {
    std::string_view id;
    std::string_view platform;
    std::string_view native_locator;
    const util::Sha256Digest& locator_hash;
    std::string_view display_name;
    std::optional<SourceIdentity> identity;  // NULL columns when none
    records::SourceKind kind = records::SourceKind::Directory;
    bool managed = false;
    std::optional<std::string_view> local_world_id;  // scope 'local_world' with it, else 'portable'
    std::int64_t now = 0;
    // A source known only by name (an imported package left it out): status 'missing', never seen.
    bool missing = false;
    bool sync_owned = false;  // created by the managed-folder synchronisation
};

// The engine's failure is kept so that a caller can tell a key clash apart.
SqlResult<void> insert_source_row(Connection& c, const NewSourceRow& row);

// Writes the name and identity seen now, marks the source available and raises its revision.
Result<void> refresh_source_row(Connection& c, std::string_view id, std::string_view display_name,
                                const std::optional<SourceIdentity>& identity, std::int64_t now);

// A source's row as stored: where it was registered and how it was recognised.
struct StoredSource {
    std::string source_id;
    std::optional<std::string> room_id;  // the box's world, when looked up by box
    std::string platform;
    std::string locator;
    std::optional<std::string> identity_kind;
    std::optional<std::vector<std::uint8_t>> identity_value;
    std::string source_kind;
};
// The source with this id (no world comes along); none when there is no such row.
Result<std::optional<StoredSource>> read_stored_source(Connection& c, std::string_view id);

// The kind ("directory" or "file") of the portable source with this id; NotFound when there is none.
Result<std::string> read_portable_source_kind(Connection& c, std::string_view id);

// Every source id, oldest first.
Result<std::vector<std::string>> list_source_ids(Connection& c);

// A source of the world's own scope at this locator, else the latest changed one of this identity.
Result<std::optional<std::string>> find_world_local_source(Connection& c, std::string_view world_id,
                                                           const util::Sha256Digest& locator_hash,
                                                           const std::optional<SourceIdentity>& identity);

// How a source row is copied from one schema to another: inserted, or written over the row of the same id
// there (all but its creation time).
enum class SourceRowCopy : std::uint8_t { Insert, Replace };

// Copies source row `id` of schema `from` into schema `to` (a backup and its restore) with the columns a
// copy carries: the row as another device knows it, without this device's scope.
Result<void> copy_source_row_between(Connection& c, std::string_view id, std::string_view from, std::string_view to,
                                     SourceRowCopy how);

// Deletes the sources of schema `schema` that no box and no source poster there shows.
Result<void> delete_unshown_source_rows(Connection& c, std::string_view schema);

// The source registered at a locator, as a folder world reads it.
struct SourceAtLocator {
    std::string id;
    records::SourceKind kind = records::SourceKind::Directory;
    std::string storage_scope;
    bool managed = false;
};
// CorruptData (the decoder's failure) for a row whose kind cannot be read.
Result<std::optional<SourceAtLocator>> find_source_at_locator(Connection& c, const util::Sha256Digest& locator_hash);

// Where a managed source stands, as stored.
struct StoredSourcePlace {
    std::string id;
    std::string platform;
    std::string native_locator;
    std::string source_kind;
};
// Calls `visit` with every managed source in turn, while the rows are read.
Result<void> visit_managed_source_places(Connection& c,
                                         const std::function<Result<void>(const StoredSourcePlace&)>& visit);

// The id of the source registered at a locator, other than `except` when one is named.
Result<std::optional<std::string>> find_source_id_at_locator(Connection& c, const util::Sha256Digest& locator_hash,
                                                             std::optional<std::string_view> except = std::nullopt);
// The same over a stored hash in the main or an attached schema (a hash is unique within a schema).
Result<std::optional<std::string>> find_source_id_with_locator_hash(Connection& c, std::string_view schema,
                                                                    std::span<const std::uint8_t> locator_hash,
                                                                    std::optional<std::string_view> except);

// The portable source of an item of this identity and kind ("directory" or "file"): one the
// synchronisation owns first, then the oldest.
Result<std::optional<std::string>> find_portable_source_by_identity(Connection& c, const SourceIdentity& identity,
                                                                    std::string_view source_kind);
Result<std::optional<std::string>> find_portable_source_id_at_locator(Connection& c,
                                                                      const util::Sha256Digest& locator_hash);

// The smallest id of a portable source other than `except` registered at the locator.
Result<std::optional<std::string>> find_other_portable_source_at_locator(Connection& c,
                                                                         const util::Sha256Digest& locator_hash,
                                                                         std::string_view except);

Result<bool> source_row_exists(Connection& c, std::string_view id);

Result<void> delete_source_row(Connection& c, std::string_view id, std::string_view schema = "main");

// Deletes the source unless a box or a source poster still shows it; true when it went.
Result<bool> delete_source_row_unless_shown(Connection& c, std::string_view id);

// Where a source is found: its platform, the path's bytes and their hash.
struct SourcePlace {
    std::string_view platform;
    std::string_view native_locator;
    util::Sha256Digest locator_hash{};
};

// A change of one source row: the columns given are written, the others kept. Every registration, relink,
// relocation and synchronisation that rewrites a source is one of these.
struct SourceRowChange {
    std::string_view id;
    std::optional<SourcePlace> place;
    std::optional<std::string_view> display_name;
    // Written when present; NULL columns when it holds no identity.
    std::optional<std::optional<SourceIdentity>> identity;
    std::optional<std::string_view> status;
    std::optional<std::string_view> source_kind;  // "directory" or "file"
    std::optional<bool> managed;
    bool sync_owned = false;                         // marks the row as the synchronisation's
    std::optional<std::string_view> local_world_id;  // scope 'local_world' of this world
    std::optional<std::int64_t> last_seen_at;
    std::optional<std::int64_t> updated_at;
    bool raise_revision = false;
    std::optional<bool> only_if_managed;  // the row is changed only when its `managed` is this
    bool only_if_different = false;       // the row is changed only when a written column differs
};
// Whether the row changed.
Result<bool> change_source_row(Connection& c, const SourceRowChange& change);

// The source found now at `locator`: its place, name and identity (NULL columns when the locator has
// none), available and seen now, with the revision raised. Callers add what else their change writes.
SourceRowChange source_found_at(std::string_view id, const platform::ResolvedSourceLocator& locator, std::int64_t now);

// A quiet record of what a disk check found: the status, and the time seen when it was seen. The revision
// stays, so no edit of the source conflicts with it.
Result<void> record_source_status(Connection& c, std::string_view id, std::string_view status,
                                  std::optional<std::int64_t> seen_at);

// What this device saw of a source: its status, time seen, revision and update time. An undo keeps these
// of every source and puts them back after it restored the rest.
struct SourceSeenState {
    std::string id;
    std::string status;
    std::optional<std::int64_t> last_seen_at;
    std::int64_t revision = 0;
    std::int64_t updated_at = 0;
};
SqlResult<std::vector<SourceSeenState>> read_source_seen_states(Connection& c);
SqlResult<void> restore_source_seen_state(Connection& c, const SourceSeenState& state);

// One more new item below a managed folder source (none for a file source).
Result<void> count_new_managed_item(Connection& c, std::string_view id, std::int64_t now);
// The user has seen `count` of a managed folder's new items; the count never goes below 0.
Result<void> acknowledge_new_managed_items(Connection& c, std::string_view id, std::int64_t count, std::int64_t now);

// Copies a source row into a staging table, and back under another id once the old row is gone (the
// locator hash is unique, so both cannot stand at once).
Result<void> stage_source_row(Connection& c, std::string_view id);
Result<void> insert_staged_source_row(Connection& c, std::string_view id);

// What another device learns of a portable source: its locator here (which never travels itself), name,
// kind and whether it is managed. None when there is no portable source of that id.
struct PortableSourceDescription {
    std::string platform;
    std::string locator_native;
    std::string display_name;
    std::string source_kind;
    bool managed = false;
};
Result<std::optional<PortableSourceDescription>> read_portable_source_description(Connection& c, std::string_view id);

// A source as another device's change gives it and this device finds it: inserted at revision 1, or
// every column replaced with the revision raised. Seen now when available, 'offline' otherwise.
struct SynchronisedSourceRow {
    std::string_view id;
    std::string_view platform;
    std::string_view native_locator;
    const util::Sha256Digest& locator_hash;
    std::string_view display_name;
    std::optional<std::string_view> identity_kind;
    std::optional<std::string_view> identity_value;
    bool available = false;
    bool managed = false;
    std::string_view source_kind;  // "directory" or "file"
    std::int64_t now = 0;
};
Result<void> upsert_synchronised_source_row(Connection& c, const SynchronisedSourceRow& row);

}  // namespace vantarel::storage
