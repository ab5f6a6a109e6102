#pragma once
// The synchronisation's rows on the local database: the workspace's identity and its opening, entities
// and their versions, the outbox and the pending publication, device clocks, history and checkpoints,
// conflicts, the sync status, placement intents and the repairs of sources and logical identities. Other
// modules include this header of the folder only.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/presence.hpp"
#include "records/workspace/change_envelope.hpp"
#include "records/workspace/outbox.hpp"
#include "storage/database/database.hpp"
#include "storage/database/rows_aside.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/posters/posters.hpp"
#include "storage/state/local_state.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// `portable_box_placement_intents`: the placement the winning version of each box from another device
// asks for, kept apart from the box rows this device shows, with that version and its payload. Inside
// the caller's transaction; Database for a failing statement.

// An intent as stored, with the kind of the source its box shows.
struct StoredBoxPlacementIntent {
    std::string entity_id;
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
    std::string payload_json;
    std::string size_preset;
    std::string source_kind;
    std::int64_t desired_grid_x = 0;
    std::int64_t desired_grid_y = 0;
    std::int64_t desired_grid_z = 0;
    std::int64_t desired_rotation_quarter_turns = 0;
};

// The intents of the room whose source is registered here, in stored order.
Result<std::vector<StoredBoxPlacementIntent>> read_room_box_intents(Connection& c, std::string_view room_id);

// Every column of an intent as one version writes it.
struct BoxPlacementIntentRow {
    std::string_view entity_id;
    std::string_view room_id;
    std::string_view folder_source_id;
    std::string_view placement_kind;
    std::string_view size_preset;
    std::int64_t grid_x = 0;
    std::int64_t grid_y = 0;
    std::int64_t grid_z = 0;
    std::int64_t rotation_quarter_turns = 0;
    std::int64_t lamport_clock = 0;
    std::string_view device_id;
    std::string_view operation_id;
    std::string_view vector_clock_json;
    std::string_view payload_json;
};

// The entity id and payload of every intent whose box shows source `source_id`.
struct BoxPlacementIntentPayload {
    std::string entity_id;
    std::string payload_json;
};
Result<std::vector<BoxPlacementIntentPayload>> box_placement_intent_payloads_of_source(Connection& c,
                                                                                       std::string_view source_id);

// The intent's box shows source `new_source_id` and the intent carries `payload` from now on.
Result<void> replace_box_placement_intent_payload(Connection& c, std::string_view entity_id,
                                                  std::string_view new_source_id, std::string_view payload,
                                                  std::int64_t now);

// Writes intents on one connection, each statement prepared once; the schema must not change while it
// lives.
class BoxPlacementIntentRows {
public:
    explicit BoxPlacementIntentRows(Connection& connection) : connection_(connection) {}
    // A new row is stored as materialised. A replaced row keeps its flag unless `materialized_again`.
    Result<void> upsert(const BoxPlacementIntentRow& row, bool materialized_again);
    Result<void> remove(std::string_view entity_id);

private:
    Connection& connection_;
    std::optional<Statement> upsert_, upsert_materialized_, remove_;
};

// Whether the box of the intent stands as a row here.
Result<void> set_box_intent_materialized(Connection& c, std::string_view entity_id, bool materialized);

// The room the box's intent asks for.
Result<std::optional<std::string>> find_box_intent_room(Connection& c, std::string_view entity_id);

// The room of the box's intent, else of its row.
Result<std::optional<std::string>> find_box_intent_or_row_room(Connection& c, std::string_view box_id);

// What this database knows of workspace checkpoints: per device, the sequence, id, digest and clock of
// the last checkpoint recorded (`portable_checkpoint_status`), and the clearing of the rows a checkpoint
// replaces when it is loaded. Inside the caller's transaction; Database for a failing statement.

// The highest sequence of the device's last recorded checkpoint; none before its first.
Result<std::optional<std::int64_t>> read_last_checkpoint_sequence(Connection& c, std::string_view device_id);

// The clock (canonical JSON text) of the device's last recorded checkpoint; none before its first.
Result<std::optional<std::string>> read_last_checkpoint_clock(Connection& c, std::string_view device_id);

struct RecordedCheckpoint {
    std::string_view device_id;
    std::int64_t highest_sequence = 0;
    std::string_view checkpoint_id;
    std::span<const std::uint8_t> checkpoint_hash;
    std::string_view vector_clock_json;
};

// Replaces the device's row; created and updated now.
Result<void> record_checkpoint_status(Connection& c, const RecordedCheckpoint& checkpoint);

// Deletes every row of the world tables a checkpoint carries, and of the synchronisation's own placement
// and source records, in an order that keeps every reference valid. Versions, tombstones, clocks,
// applied operations, conflicts, the outbox and the preferences stay.
Result<void> clear_tables_replaced_by_checkpoint(Connection& c);

// The stored version of one synchronised entity in `portable_entity_versions`, as the merge of an
// incoming change reads it. Inside the caller's transaction; Database for a failing statement.

// NULL ids and clock read as empty texts.
struct StoredEntityVersion {
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
    bool tombstone = false;
    std::optional<std::string> payload_json;  // none when NULL
};

Result<std::optional<StoredEntityVersion>> find_entity_version(Connection& c, std::string_view entity_kind,
                                                               std::string_view entity_id);

// The rows that already hold a place an incoming synchronised row asks for: a cell, a wall's start
// point, a poster's face, any unique rule of the row's table or of its poster faces. Read from the live
// schema, so a rule added by a later migration is found without a list to keep. Inside the caller's
// transaction; Database for a failing statement.

// The column lists of the table's unique rules other than its primary key, in schema order. A partial
// unique index (one with a WHERE) is left out: whether a row falls under it is not read here.
Result<std::vector<std::vector<std::string>>> read_unique_rules(Connection& c, std::string_view table);

// The ids of the rows of `table`, other than `id`, whose `columns` hold the values that the members of
// the same names have in `payload_json` (a JSON object). A NULL never matches, as in a unique rule.
Result<std::vector<std::string>> find_rows_holding(Connection& c, std::string_view table,
                                                   const std::vector<std::string>& columns,
                                                   std::string_view payload_json, std::string_view id);

struct PosterFaceHolder {
    std::string poster_owner;  // "normal" or "source"
    std::string poster_id;
};

// The posters other than (`owner`, `poster_id`) that have a face on (`segment_id`, `side`).
Result<std::vector<PosterFaceHolder>> find_poster_face_holders(Connection& c, std::string_view segment_id,
                                                               std::string_view side, std::string_view owner,
                                                               std::string_view poster_id);

struct DisplacedVersion {
    std::string entity_id;
    StoredEntityVersion version;
};

// The entities of `entity_kind` whose stored version stands (no deletion) while `table` holds no row of
// theirs and no local change of theirs waits to be published: rows that lost their place to another
// device's, or went with a parent. Greatest version key first (Lamport clock, device id, operation id).
Result<std::vector<DisplacedVersion>> find_displaced_versions(Connection& c, std::string_view entity_kind,
                                                              std::string_view table);

// Runs the statement inside the caller's transaction under a savepoint: "SAVEPOINT", "RELEASE" and
// "ROLLBACK TO" with the name given.
Result<void> savepoint_step(Connection& c, std::string_view statement);

struct ForeignKey {
    std::string column;
    std::string parent_table;
};

// The table's single-column references to other tables, read from the live schema.
Result<std::vector<ForeignKey>> read_foreign_keys(Connection& c, std::string_view table);

// Whether the entity has a local change still to publish.
Result<bool> has_outbox_entry(Connection& c, std::string_view entity_kind, std::string_view entity_id);

// What this database has taken in of every device: the highest sequence and Lamport clock each device
// reached (`portable_device_clocks`) and one row per applied envelope (`portable_applied_operations`).
// Inside the caller's transaction; Database for a failing statement.

// Device id to highest sequence; CorruptData for a negative stored sequence.
Result<records::workspace::VectorClock> read_device_clocks(Connection& c);

// The highest sequence of the device's row, 0 without one.
Result<std::int64_t> read_device_highest_sequence(Connection& c, std::string_view device_id);

// The highest Lamport clock of every device's row, 0 without rows.
Result<std::int64_t> read_highest_device_lamport(Connection& c);

// Raises the device's row to these counters (a new device starts there); neither is ever lowered.
Result<void> raise_device_clock(Connection& c, std::string_view device_id, std::int64_t sequence, std::int64_t lamport);

struct AppliedOperationRow {
    std::string operation_id;
    std::string device_id;
    std::int64_t sequence = 0;
};

// Records an applied envelope; a row already holding its operation id or its (device, sequence) stays
// as it is.
Result<void> insert_applied_operation(Connection& c, const AppliedOperationRow& row,
                                      const util::Sha256Digest& envelope_hash);

// A stored row as its columns read; the flags say whether the id is text and the digest a blob.
struct StoredAppliedOperation {
    std::string operation_id;
    bool operation_id_is_text = false;
    std::vector<std::uint8_t> digest;
    bool digest_is_blob = false;
    std::string device_id;
    std::int64_t sequence = 0;
};

// The envelope applied under this operation id.
Result<std::optional<StoredAppliedOperation>> find_applied_operation_by_id(Connection& c,
                                                                           std::string_view operation_id);

// The envelope applied in this device's sequence slot.
Result<std::optional<StoredAppliedOperation>> find_applied_operation_at(Connection& c, std::string_view device_id,
                                                                        std::int64_t sequence);

Result<std::int64_t> count_applied_operations(Connection& c);

// Device, sequence and operation id of every applied envelope, in no particular order.
Result<std::vector<AppliedOperationRow>> list_applied_operations(DatabasePool& pool);

// This device's own rows about the worlds and sources that a replacement of the synchronised projection
// deletes: open items and their sessions, where each source lies here, the managed root's references.
// Kept aside before the tables are cleared; put back where their world, box or source came back.
// Seeding puts them back in its own transaction, so they wait on the connection; the joining reset
// commits an empty projection that only its first pass fills, so they wait in the database, where a
// start stopped in between finds them. Database for a failing statement.

// The workspace rows and the managed root's references wait where `where` says; the source bindings wait
// on the connection, since they go back before the sources are applied (`put_source_bindings_back`).
Result<void> keep_device_rows_aside(Connection& c, RowsAside where);

// The rest, once the projection is rebuilt; bindings whose source did not come back are dropped.
Result<void> put_device_rows_back(Connection& c, RowsAside where);

// True while rows a joining reset kept in the database wait for its first pass.
Result<bool> device_rows_wait_in_database(Connection& c);

// The rows of other tables that travel with a synchronised entity, as the synchronisation reads and
// writes them: a poster's face rows (their home: storage/posters/posters.hpp) and the room of a
// segment (the world-standard rows that travel too have their own home,
// storage/world_rows/world_rows.hpp). Inside the caller's transaction; Database for a failing statement.

// One `wall_poster_faces` row of a poster, as it travels.
using SynchronisedPosterFace = PosterFaceRow;

// Reads the rows of many entities on one connection, each statement prepared once.
class EntityExtensionReader {
public:
    explicit EntityExtensionReader(Connection& connection) : connection_(connection) {}
    // By ordinal. `owner` is "normal" or "source".
    Result<std::vector<SynchronisedPosterFace>> poster_faces(std::string_view owner, std::string_view poster_id);

private:
    Connection& connection_;
    std::optional<Statement> faces_;
};

// The room of the plan segment, none when it is not here.
Result<std::optional<std::string>> find_segment_room(Connection& c, std::string_view segment_id);

// Removing a synchronised entity's rows when its deletion wins: its own row and the world rows that
// belong to it. Inside the caller's transaction; Database for a failing statement.

struct EntityRowsToRemove {
    std::string_view quoted_table;  // the entity's table, a quoted identifier of the kind map
    std::string_view entity_id;
    std::optional<std::string_view> link_kind;      // the kind of its world_standard_links rows, if it has any
    std::optional<std::string_view> identity_kind;  // the kind of its world_standard_identities row, if any
};

Result<void> remove_entity_rows(Connection& c, const EntityRowsToRemove& entity);

// The row of one synchronised entity in the table of its kind, read and written by the columns the live
// schema has: the one place where those statements are composed. Only table names from the kind table
// and column names from the live schema enter a statement (quoted); every value is bound. Inside the
// caller's transaction; Database for a failing statement.

// A table or column name as a double-quoted SQL identifier.
std::string quoted_identifier(std::string_view name);

// The column names of `table` in table order, from the live schema; none for a table that does not
// exist. CorruptData when the schema's answer names no column "name".
Result<std::vector<std::string>> read_table_column_names(Connection& c, std::string_view table);

// One stored value as its storage class gives it.
struct StoredColumnValue {
    Statement::StorageClass storage_class = Statement::StorageClass::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
};

// Reads rows of one table by id, the given columns in order; the statement is prepared once, and the
// schema must not change while it lives.
class EntityRowSelect {
public:
    // `portable_scope_only`: a row of a device-local storage scope is not found. With `identity_kind`
    // the same statement also reads the row's world-standard id of that kind (one statement per row
    // instead of two).
    static Result<EntityRowSelect> prepare(Connection& c, std::string_view table, std::span<const std::string> columns,
                                           bool portable_scope_only,
                                           std::optional<std::string_view> identity_kind = std::nullopt);
    // False when there is no such row; else the row's values stand in values() (and its standard id in
    // standard_id()) until the next read. A blob is given as its storage class alone.
    Result<bool> read(std::string_view id);
    const std::vector<StoredColumnValue>& values() const { return values_; }
    const std::optional<std::string>& standard_id() const { return standard_id_; }

private:
    EntityRowSelect(Statement row, std::size_t columns, std::optional<std::string> identity_kind)
        : row_(std::move(row)), values_(columns), identity_kind_(std::move(identity_kind)) {}
    Statement row_;
    std::vector<StoredColumnValue> values_;  // kept between reads, so that a read allocates no row
    std::optional<std::string> identity_kind_;
    std::optional<std::string> standard_id_;
};

// Whether `table` has a row of this id.
Result<bool> entity_row_exists(Connection& c, std::string_view table, std::string_view id);

// Inserts or updates the row `id` of `table` with `columns` (which name "id") taken from the JSON
// object text `payload_json` by member name; a new row starts at revision 1 created now, an updated one
// gains a revision. Columns not named keep their stored values.
Result<void> upsert_entity_row(Connection& c, std::string_view table, std::span<const std::string> columns,
                               std::string_view payload_json, std::int64_t now);

// The `portable_entity_versions` and `portable_tombstones` tables: the stored version of every
// synchronised entity (who wrote its current state, under which clocks, its payload and digest) and the
// tombstone of each deleted one. Inside the caller's transaction; Database for a failing statement.

struct EntityVersionRow {
    std::string_view entity_kind;
    std::string_view entity_id;
    std::int64_t lamport_clock = 0;
    std::string_view device_id;
    std::string_view operation_id;
    util::Sha256Digest payload_hash{};
    std::string_view vector_clock_json;
    bool tombstone = false;
    std::optional<std::string_view> payload_json;  // none for a deletion
};

// Records versions one after another on one connection, its statements prepared once, each replacing the
// entity's stored one: a deletion also records its tombstone, any other version removes the entity's
// tombstone. With TombstoneKeys::Read, for a store that records many versions in a transaction that
// changes tombstones only through it, the keys of the tombstones are read once when there are few, and a
// version of an entity without one runs no removal.
class EntityVersionStore {
public:
    enum class TombstoneKeys { Unread, Read };
    explicit EntityVersionStore(Connection& connection, TombstoneKeys keys = TombstoneKeys::Unread)
        : connection_(connection), read_keys_(keys == TombstoneKeys::Read) {}
    Result<void> store(const EntityVersionRow& row);

private:
    Result<bool> may_have_tombstone(std::string_view kind, std::string_view id);

    // Orders (kind, id) pairs of owned and of viewed texts alike.
    struct KeyOrder {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return std::pair<std::string_view, std::string_view>(a.first, a.second) <
                   std::pair<std::string_view, std::string_view>(b.first, b.second);
        }
    };

    Connection& connection_;
    bool read_keys_;
    std::optional<Statement> version_, mark_, revive_;
    std::optional<std::set<std::pair<std::string, std::string>, KeyOrder>> tombstone_keys_;
};

// Every stored version, deleted ones included.
Result<std::int64_t> count_entity_versions(Connection& c);

// How many live versions there are and the characters of their payloads.
struct LiveEntityWeight {
    std::int64_t count = 0;
    std::int64_t payload_bytes = 0;
};
Result<LiveEntityWeight> read_live_entity_weight(Connection& c);

// Gives entity `to_id` of `kind` the stored version of `from_id`, unless `to_id` has one already.
Result<void> copy_entity_version(Connection& c, std::string_view kind, std::string_view from_id,
                                 std::string_view to_id);

// The payload of the entity's stored version; none when it has none or is deleted.
Result<std::optional<std::string>> live_entity_payload(Connection& c, std::string_view kind, std::string_view id);

// The kind, id and payload of every live stored version whose payload names source `source_id`.
struct EntityVersionPayload {
    std::string kind;
    std::string id;
    std::string payload_json;
};
Result<std::vector<EntityVersionPayload>> entity_version_payloads_naming_source(Connection& c,
                                                                                std::string_view source_id);

// Replaces the payload (and its digest) of the entity's stored version, stamped `now`.
Result<void> replace_entity_version_payload(Connection& c, std::string_view kind, std::string_view id,
                                            std::string_view payload, const util::Sha256Digest& payload_hash,
                                            std::int64_t now);

// A live (not deleted) stored version as a checkpoint carries it.
struct LiveEntityVersion {
    std::string entity_kind;
    std::string entity_id;
    std::string payload_json;
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
};

// Every live version by kind and id, handed to `take` one by one; a failure of `take` stops the read and
// is returned.
Result<void> read_live_entity_versions(Connection& c, const std::function<Result<void>(LiveEntityVersion&&)>& take);

// The history that compaction reads and removes: what each peer device is known to have passed (its row
// of `portable_checkpoint_status`, kept from the envelopes this database applied from it, without a
// checkpoint id of its own), and the deletions whose versions every device has passed: tombstoned
// versions with their `portable_tombstones` rows, and tombstoned placement aliases. Inside the caller's
// transaction; Database for a failing statement.

struct PeerPassedClock {
    std::string device_id;
    std::string vector_clock_json;
    std::int64_t seen_at = 0;  // milliseconds; when this database last heard from the device
};

// Every device's row but the local device's own.
Result<std::vector<PeerPassedClock>> read_peer_passed_clocks(Connection& c, std::string_view local_device_id);

// The peer's row holds `vector_clock_json` (the caller has merged it with the stored one) and its
// `highest_sequence` never decreases; heard from now.
Result<void> record_peer_passed_clock(Connection& c, std::string_view device_id, std::int64_t sequence,
                                      std::string_view vector_clock_json);

// A device whose folder this database has just met and of which it holds nothing yet: a row with the
// empty clock, so that it holds the horizon back from now until it is heard from or the window passes.
Result<void> note_peer_device(Connection& c, std::string_view device_id);

// A deletion kept in history: the entity (kind and id) or the placement alias (kind empty, id the alias
// id) and the vector clock of the change that deleted it. A deleted box or source also takes its own
// alias row when nothing else folds onto it any more (find_own_alias_of_removed): that row's clock, as
// the deletion may go only once every device has passed that too.
struct HistoryDeletion {
    std::string entity_kind;
    std::string entity_id;
    std::string vector_clock_json;
    std::optional<std::string> own_alias_clock_json;
};

// The oldest `limit` tombstoned versions and the oldest `limit` tombstoned placement aliases, of those
// written here at or before `recorded_by` (milliseconds).
Result<std::vector<HistoryDeletion>> read_oldest_history_deletions(Connection& c, std::int64_t recorded_by,
                                                                   std::int64_t limit);

// Removes each deletion's version and tombstone rows and its own alias row, or its alias row.
Result<void> remove_history_deletions(Connection& c, const std::vector<HistoryDeletion>& deletions);

// When this database last recorded a change of the device (its clock row's time); none before its first.
Result<std::optional<std::int64_t>> read_device_clock_time(Connection& c, std::string_view device_id);

// Before a device left behind starts again from a checkpoint: the versions and tombstones, the applied
// operations but the local device's own through `own_sequence_kept`, and the device clocks go (the
// checkpoint brings its clocks). What peers are known to have passed stays.
Result<void> forget_history_for_reseeding(Connection& c, std::string_view local_device_id,
                                          std::int64_t own_sequence_kept);

// The rows the one-time logical-identity repair reads and marks: portable sources page by page with the
// alias each has, the box versions and boxes without a placement intent, and the record that it is done.
// Inside the caller's transaction; Database for a failing statement.

struct PortableSourcePageRow {
    std::string id;
    std::string platform;
    std::string locator;
    std::int64_t created_at = 0;
    std::optional<std::string> canonical;   // the alias's canonical source, when one is recorded
    std::optional<util::Sha256Digest> key;  // its relative path key, when 32 bytes
};

// Portable sources only (sources of local worlds never travel), after `cursor` (created_at, id), in that
// order, at most `limit`.
Result<std::vector<PortableSourcePageRow>> portable_source_page(
    Connection& c, const std::optional<std::pair<std::int64_t, std::string>>& cursor, std::int64_t limit);

struct LiveBoxVersion {
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
};
Result<std::optional<LiveBoxVersion>> read_live_box_version(Connection& c, std::string_view box_id);

// Portable boxes that have no placement intent yet, by id, at most `limit`.
Result<std::vector<std::string>> portable_boxes_without_intent(Connection& c, std::int64_t limit);

// Whether the start-up migration `key` is recorded as done.
Result<bool> startup_migration_recorded(Connection& c, std::string_view key);

// The start-up migration `key` is done, stamped `now` (again: nothing changes).
Result<void> record_startup_migration(Connection& c, std::string_view key, std::int64_t now);

// The `portable_workspace_outbox` table: one row per entity with local changes still to publish, written
// by the schema's triggers in each edit's transaction and by the repairs here. Inside the caller's
// transaction; Database for a failing statement.

struct OutboxRow {
    std::string entity_kind;
    std::string entity_id;
    bool tombstone = false;
    std::int64_t generation = 0;
    std::int64_t queue_position = 0;  // the row id: rows are numbered in the order they were first recorded
};

// A new row at generation 1, or the row's tombstone flag replaced and its generation raised, as the
// triggers record an edit.
Result<void> enqueue_outbox_row(Connection& c, std::string_view entity_kind, std::string_view entity_id, bool tombstone,
                                std::int64_t now_millis);

Result<std::int64_t> count_outbox_entries(Connection& c);

// Empties the outbox, as after a projection rebuilt from other devices' changes.
Result<void> clear_outbox(Connection& c);

// At most `limit` rows, oldest queue position first.
Result<std::vector<OutboxRow>> read_outbox_rows(Connection& c, std::int64_t limit);

// Deletes each named row whose generation is still the one given; a row recorded again meanwhile stays.
// `last_position`, when known, is the highest queue position among the packed rows, which were then the
// first rows of the queue: positions are never used again, so the rows up to it can only be packed ones,
// and when their number and generations are still the packed ones, one range delete retires them all.
Result<void> retire_outbox_rows(Connection& c, std::span<const records::workspace::OutboxGeneration> packed,
                                std::optional<std::int64_t> last_position);

// Opening the portable workspace on the local database at start-up: the integrity check, the identity
// row that ties this database to one workspace and device, and the synchronisation bookkeeping rows.

// The one-time repair that gives portable entities their logical identities.
inline constexpr const char* kLogicalIdentitiesMigrationKey = "portable-logical-identities-v1";

// CorruptData when "PRAGMA quick_check" does not answer "ok"; InvalidWorkspaceMetadata when the layout's
// workspace or device identifier is not a canonical UUID; Database on a failing statement. The
// bookkeeping is written in one transaction. On a new database (`database_existed` false) with no
// synchronisation history the logical-identity repair has nothing to do and is recorded as done.
Result<void> open_portable_workspace(const WorkspaceLayout& layout, DatabasePool& pool, bool database_existed);

// Whether the logical-identity repair is recorded as done. Database.
Result<bool> logical_identity_repair_recorded(DatabasePool& pool);

// `portable_pending_publication`: the one envelope of this device's changes built but not yet confirmed
// as a change file, with the outbox generations it covers; and the counters a new envelope takes its
// sequence and Lamport clock from, as the status and device clock rows hold them. Inside the caller's
// transaction; Database for a failing statement.

struct StoredPendingPublication {
    std::string envelope_json;
    std::string outbox_generations_json;
};

Result<std::optional<StoredPendingPublication>> read_pending_publication(Connection& c);

struct NewPendingPublication {
    std::int64_t sequence = 0;
    std::string_view operation_id;
    std::string_view envelope_json;
    util::Sha256Digest envelope_hash{};
    std::string_view outbox_generations_json;
    std::int64_t created_at = 0;
};

Result<void> insert_pending_publication(Connection& c, const NewPendingPublication& pending);

// The envelope this device had built but not yet finalised.
Result<void> drop_pending_publication(Connection& c);

// Whether this device has changes it has not published yet: outbox rows, or a built envelope.
Result<bool> has_unpublished_changes(Connection& c);

// Where the numbering stands: the status row's sequence and Lamport clock, this device's clock row
// (0 without one) and the highest Lamport clock of every device's row (0 without rows). None without a
// status row.
struct PublicationCounters {
    std::int64_t local_sequence = 0;
    std::int64_t lamport_clock = 0;
    std::int64_t own_highest_sequence = 0;
    std::int64_t highest_device_lamport = 0;
};
Result<std::optional<PublicationCounters>> read_publication_counters(Connection& c, std::string_view device_id);

// The synchronisation's stored payloads that name a source by id: placement intents still to be
// materialised, live placement aliases and the winning entity versions. When one source id takes the
// place of another, these are read, rewritten by the caller and written back. Inside the caller's
// transaction; Database for a failing statement.

enum class SourcePayloadTable { PlacementIntents, PlacementAliases, EntityVersions };

// `kind` is empty but for entity versions.
struct StoredSourcePayload {
    std::string kind;
    std::string id;
    std::string payload;
};

// The rows of `table` whose payload names `source_id` (for placement aliases: live ones with a payload).
Result<std::vector<StoredSourcePayload>> payloads_naming_source(Connection& c, SourcePayloadTable table,
                                                                std::string_view source_id);

// Writes `payload` into the row, now naming `new_source_id`. An entity version keeps its version and
// gets `payload_hash`.
Result<void> replace_source_payload(Connection& c, SourcePayloadTable table, const StoredSourcePayload& row,
                                    std::string_view new_source_id, std::string_view payload,
                                    const util::Sha256Digest& payload_hash);

// The rows the portable source repair rewrites: a source re-keyed onto the id every device derives for
// it, and its placements given their portable kinds. Each call runs inside the caller's apply
// transaction (foreign keys deferred, outbox recording suppressed); Database for a failing statement.

// Every box, source poster and managed-sync entry of source `from` shows source `to` instead.
Result<void> move_source_references(Connection& c, std::string_view from, std::string_view to);

// First step of a re-key: every row of this device that shows `old_id` (boxes, source posters, managed
// entries, local-world entries, the managed root's references; a reference `canonical` already has
// stays) names `canonical`. When no row `canonical` exists yet, the old row is staged to come back under
// the new id. Answers whether `canonical` existed.
Result<bool> move_rows_to_canonical_source(Connection& c, std::string_view old_id, std::string_view canonical);

// Last step: this device's binding follows (one `canonical` has stays), the old row goes, and the staged
// row comes back as `canonical` when none existed.
Result<void> replace_rekeyed_source_row(Connection& c, std::string_view old_id, std::string_view canonical,
                                        bool canonical_existed);

// The stored version of source `old_id` is copied to `canonical` when it has none; answers the live
// payload `canonical`'s version holds afterwards, if any.
Result<std::optional<std::string>> carry_source_version(Connection& c, std::string_view old_id,
                                                        std::string_view canonical);

// A box or a source poster of a source, with the box id that is its placement.
struct SourcePlacement {
    std::string row_id;
    std::string placement_id;
};
enum class PlacementRows { Boxes, Posters };

// In creation order, then by id.
Result<std::vector<SourcePlacement>> source_placements(Connection& c, PlacementRows rows, std::string_view source);

// The smallest placement id among the source's boxes and poster boxes (of kind 'automatic' only, when
// asked).
Result<std::optional<std::string>> smallest_source_placement(Connection& c, std::string_view source,
                                                             bool automatic_only);

// The box takes the automatic id; its posters and this device's references into it follow.
Result<void> rekey_box_to_automatic_placement(Connection& c, std::string_view box_id, std::string_view automatic_id);

// The source poster hangs from the automatic placement's box.
Result<void> move_poster_to_automatic_placement(Connection& c, std::string_view poster_id,
                                                std::string_view automatic_id);

Result<void> set_placement_kind(Connection& c, PlacementRows rows, std::string_view row_id, std::string_view kind);

// `sync_conflicts`: one row for each time two devices' versions of an entity (or of a box's cell) met
// and one of them lost. Inside the caller's transaction; Database for a failing statement.

struct NewSyncConflict {
    std::string_view entity_kind;
    std::string_view entity_id;
    std::string_view winning_operation_id;
    std::string_view losing_operation_id;
    std::optional<std::string_view> losing_payload_json;
    std::int64_t detected_at = 0;
    bool resolved = true;  // resolved when detected; false leaves it open
};

// A new row under a new id; a row already there for the same key stays as it is.
// Crypto when no id can be drawn.
Result<void> insert_sync_conflict(Connection& c, const NewSyncConflict& conflict);

// The conflicts not resolved yet.
Result<std::int64_t> count_unresolved_conflicts(Connection& c);

// Closes the open conflicts of the entity, of every kind.
Result<void> resolve_entity_conflicts(Connection& c, std::string_view entity_id, std::int64_t now);

// Closes the open "box_placement" conflicts of the box.
Result<void> resolve_box_placement_conflicts(Connection& c, std::string_view box_id, std::int64_t now);

// `portable_sync_status`, the one row of where the portable workspace's synchronisation stands: its state
// and last error as the start-up index and the world state carry them, and the sequence and Lamport
// clock this device's envelopes are numbered from.

// The stored synchronisation state with the unresolved conflicts and the portable sources not available
// here, named as the workspace is registered on this device. CorruptData for an unknown stored state. A
// state in step with changes of this device still unpublished reads as publishing them.
Result<records::WorkspaceSyncStatusDto> read_portable_sync_status(DatabasePool& pool, const WorkspaceLayout& workspace);

// Records where the synchronisation stands: the status, its last error code (none clears it), and the
// time of being in step when the status is up to date. One statement, outside any transaction.
Result<void> write_portable_sync_status(DatabasePool& pool, records::WorkspaceSyncState status,
                                        const std::optional<std::string>& last_error_code);

// Records the change the synchronisation waits for (none: nothing is missing). The same device and
// sequence as recorded keep their time; another starts from now. One statement, outside any transaction.
Result<void> record_portable_sync_wait(DatabasePool& pool, const std::optional<records::WorkspaceSyncWaitDto>& wait);

// Records the error a pass failed with (none: the last pass got through). One statement, outside any
// transaction.
Result<void> record_portable_sync_failure(DatabasePool& pool, const std::optional<records::CommandError>& failure);

// The database's own Lamport clock, raised to `lamport` when it is below; inside the caller's transaction.
Result<void> raise_own_lamport_clock(Connection& c, std::int64_t lamport);

// The database's own sequence, raised to `sequence` when it is below; inside the caller's transaction.
Result<void> raise_local_sequence(Connection& c, std::int64_t sequence);

// The row a workspace opened for the first time starts with: up to date, nothing numbered yet. A row
// already there stays as it is. Inside the caller's transaction.
Result<void> seed_portable_sync_status(Connection& c, std::int64_t now);

// The status row's sequence and Lamport clock; none without a status row. Inside the caller's transaction.
struct SyncStatusCounters {
    std::int64_t local_sequence = 0;
    std::int64_t lamport_clock = 0;
};
Result<std::optional<SyncStatusCounters>> read_sync_status_counters(Connection& c);

// The status row takes the sequence and Lamport clock of the envelope now pending, status
// 'publishing_changes'. Inside the caller's transaction.
Result<void> reserve_publication_counters(Connection& c, std::int64_t sequence, std::int64_t lamport_clock);

// The unresolved conflicts, and the portable sources not available on this device.
struct SyncAttentionCounts {
    std::int64_t unresolved_conflicts = 0;
    std::int64_t unavailable_sources = 0;
};
Result<SyncAttentionCounts> count_sync_attention(DatabasePool& pool);

// The `portable_workspace_identity` row that ties this database to one workspace and device, and what
// the opening of the synchronisation state decides on. Each call runs inside the caller's transaction;
// Database for a failing statement.

struct StoredWorkspaceIdentity {
    std::string workspace_id;
    std::string local_device_id;
    std::int64_t protocol_version = 0;
};

// None for a database new to every workspace.
Result<std::optional<StoredWorkspaceIdentity>> read_workspace_identity(Connection& c);

// Protocol 1, created and updated now.
Result<void> insert_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id);

// The same row stamped `now`, unless the database has one already, which stays as it is.
Result<void> ensure_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id,
                                       std::int64_t now);

Result<void> set_workspace_device_id(Connection& c, std::string_view device_id);

// Entity versions plus applied operations: zero for a database that never synchronised.
Result<std::int64_t> count_synchronisation_history(Connection& c);

// "PRAGMA quick_check" answers "ok".
Result<bool> quick_check_passes(Connection& c);

}  // namespace vantarel::storage
