#include "storage/world_backup/world_backup.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/posters.hpp"
#include "storage/world_backup/room_copy.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

// Every backup statement names its schemas; they are spelled from the two constants only.
std::string in_schemas(std::string_view text) {
    std::string out(text);
    for (const auto& [mark, schema] :
         {std::pair{std::string_view("{B}"), kBackupSchema}, std::pair{std::string_view("{M}"), kMainSchema}})
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at + schema.size()))
            out.replace(at, mark.size(), schema);
    return out;
}

Result<Statement> prepare_in_schemas(Connection& c, std::string_view text) { return prepare(c, in_schemas(text)); }

Unexpected<CoreError> undecodable(std::string_view what) {
    return Unexpected(
        CoreError::database(SqlFailure::layer("the backup fingerprint cannot read " + std::string(what))));
}

// ---- fingerprint ----------------------------------------------------------------------------------

enum class Field { Text, Integer, Blob };

struct Section {
    std::string_view label;  // fixed once: a change costs every world one extra backup
    std::string_view query;  // R bound as ?1
    std::vector<Field> fields;
};

void feed_integer(util::Sha256Hasher& hasher, std::int64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    auto bits = static_cast<std::uint64_t>(value);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    hash_length_prefixed(hasher, bytes);
}

void feed_text(util::Sha256Hasher& hasher, std::string_view text) {
    hash_length_prefixed(hasher, util::as_bytes(text));
}

Result<void> feed_column(util::Sha256Hasher& hasher, const Statement& row, int column, Field field) {
    using Class = Statement::StorageClass;
    const Class stored = row.column_class(column);
    switch (field) {
    case Field::Text:
        if (stored != Class::Text) return undecodable(row.column_name(column));
        feed_text(hasher, row.column_text(column));
        return {};
    case Field::Integer:
        if (stored != Class::Integer) return undecodable(row.column_name(column));
        feed_integer(hasher, row.column_int64(column));
        return {};
    case Field::Blob: {
        // A NULL and an empty value are the same field.
        if (stored == Class::Null) {
            hash_length_prefixed(hasher, {});
            return {};
        }
        if (stored != Class::Blob) return undecodable(row.column_name(column));
        const auto bytes = row.column_blob(column);
        hash_length_prefixed(hasher, bytes);
        return {};
    }
    }
    return {};
}

const std::vector<Section>& content_sections() {
    static const std::vector<Section> sections = {
        {"segments",
         "SELECT id, revision FROM main.plan_segments WHERE room_id = ?1 ORDER BY id",
         {Field::Text, Field::Integer}},
        {"ceiling-lights",
         "SELECT id, revision FROM main.plan_lights WHERE room_id = ?1 ORDER BY id",
         {Field::Text, Field::Integer}},
        {"floor-lines",
         "SELECT id, revision FROM main.floor_lines WHERE room_id = ?1 ORDER BY id",
         {Field::Text, Field::Integer}},
        {"cabinets",
         "SELECT id, revision FROM main.cabinets WHERE room_id = ?1 ORDER BY id",
         {Field::Text, Field::Integer}},
        {"boxes",
         "SELECT id, revision FROM main.boxes WHERE room_id = ?1 AND storage_scope = 'portable' ORDER BY id",
         {Field::Text, Field::Integer}},
        // Posters are few beside walls: each is tested against its wall, read in id order from its key,
        // instead of gathering every wall of the world first.
        {"wall-posters",
         "SELECT id, revision FROM main.wall_posters p WHERE EXISTS (SELECT 1 FROM main.plan_segments s WHERE s.id = "
         "p.segment_id AND s.room_id = ?1) ORDER BY id",
         {Field::Text, Field::Integer}},
        {"source-posters",
         "SELECT id, revision, box_revision FROM main.source_wall_posters w WHERE EXISTS (SELECT 1 FROM "
         "main.plan_segments s WHERE s.id = w.segment_id AND s.room_id = ?1) AND w.storage_scope = 'portable' "
         "ORDER BY id",
         {Field::Text, Field::Integer, Field::Integer}},
        {"poster-artwork",
         "SELECT id, digest FROM main.poster_assets a WHERE a.storage_scope = 'portable' AND ((a.poster_owner = "
         "'normal' AND EXISTS (SELECT 1 FROM main.wall_posters p JOIN main.plan_segments s ON s.id = p.segment_id "
         "WHERE p.id = a.poster_id AND s.room_id = ?1)) OR (a.poster_owner = 'source' AND EXISTS (SELECT 1 FROM "
         "main.source_wall_posters w JOIN main.plan_segments s ON s.id = w.segment_id WHERE w.id = a.poster_id AND "
         "s.room_id = ?2))) ORDER BY id",
         {Field::Text, Field::Blob}},
        {"poster-faces",
         "SELECT fa.poster_owner, fa.poster_id, fa.segment_id, fa.side, fa.ordinal FROM main.wall_poster_faces fa "
         "WHERE EXISTS (SELECT 1 FROM main.plan_segments s WHERE s.id = fa.segment_id AND s.room_id = ?1) AND "
         "(fa.poster_owner = 'normal' OR EXISTS (SELECT 1 FROM main.source_wall_posters w WHERE w.id = fa.poster_id "
         "AND w.storage_scope = 'portable')) ORDER BY fa.poster_owner, fa.poster_id, fa.ordinal",
         {Field::Text, Field::Text, Field::Text, Field::Text, Field::Integer}},
    };
    return sections;
}

// ---- the steps of a snapshot --------------------------------------------------------------------

Result<void> run_bound(Connection& c, std::string_view text, std::string_view value) {
    auto statement = VANTAREL_TRY(prepare_in_schemas(c, text));
    statement.bind(1, value);
    return run(statement);
}

// The world's portable sources, each written over the backup copy of the same id; when the same real
// folder (the same locator hash) is backed up under an older id, the older snapshots move to the new id.
Result<void> copy_snapshot_sources(Connection& c, std::string_view room_id) {
    auto sources = VANTAREL_TRY(prepare_in_schemas(
        c,
        "SELECT id, locator_hash FROM {M}.folder_sources WHERE id IN (SELECT folder_source_id FROM {M}.boxes "
        "WHERE room_id = ?1 UNION SELECT w.folder_source_id FROM {M}.source_wall_posters w JOIN "
        "{M}.plan_segments s ON s.id = w.segment_id WHERE s.room_id = ?2) AND storage_scope = 'portable' ORDER "
        "BY id"));
    sources.bind(1, room_id).bind(2, room_id);
    struct Row {
        std::string id;
        std::vector<std::uint8_t> locator_hash;
    };
    std::vector<Row> rows;
    while (VANTAREL_TRY(step(sources))) {
        if (sources.column_class(0) != Statement::StorageClass::Text) return undecodable("a source id");
        rows.push_back(Row{sources.column_text(0), sources.column_blob(1)});
    }

    for (const Row& row : rows) {
        const auto old_id = VANTAREL_TRY(find_source_id_with_locator_hash(c, kBackupSchema, row.locator_hash, row.id));
        if (old_id) {
            VANTAREL_TRY(change_boxes_source(c, *old_id, row.id, kBackupSchema));
            VANTAREL_TRY(change_source_wall_posters_source(c, *old_id, row.id, kBackupSchema));
            VANTAREL_TRY(delete_source_row(c, *old_id, kBackupSchema));
        }
        VANTAREL_TRY(copy_source_row_between(c, row.id, kMainSchema, kBackupSchema, SourceRowCopy::Replace));
    }
    return {};
}

// The record goes first, as it keeps its room; then each table's store removes the snapshot room's rows,
// posters found from their own table, which holds far fewer rows than the room has walls. The schema
// removes faces, artwork, segments, lights and floor lines with their posters and room.
Result<void> delete_world_backup(Connection& c, std::string_view snapshot_room_id) {
    VANTAREL_TRY(run_bound(c, "DELETE FROM {B}.vantarel_world_backups WHERE snapshot_room_id = ?1", snapshot_room_id));
    const WorldRowsIn backups{kBackupSchema, true};
    VANTAREL_TRY(remove_world_source_wall_posters(c, snapshot_room_id, backups));
    VANTAREL_TRY(remove_world_wall_posters(c, snapshot_room_id, backups));
    VANTAREL_TRY(remove_world_boxes(c, snapshot_room_id, backups));
    VANTAREL_TRY(remove_world_containers(c, snapshot_room_id, backups));
    return remove_world_row(c, snapshot_room_id, std::nullopt, backups);
}

// Makes room for the backup about to be written: of the world's backups, the newest kWorldBackupsKept - 1
// stay.
Result<void> prune_world_backups(Connection& c, std::string_view room_id) {
    auto beyond = VANTAREL_TRY(prepare_in_schemas(
        c,
        "SELECT snapshot_room_id FROM {B}.vantarel_world_backups WHERE source_room_id = ?1 ORDER BY created_at "
        "DESC, id DESC LIMIT -1 OFFSET " +
            std::to_string(kWorldBackupsKept - 1)));
    beyond.bind(1, room_id);
    std::vector<std::string> doomed;
    while (VANTAREL_TRY(step(beyond))) doomed.push_back(beyond.column_text(0));
    for (const std::string& snapshot_room : doomed) VANTAREL_TRY(delete_world_backup(c, snapshot_room));
    return {};
}

Result<void> delete_orphan_backup_rooms(Connection& c) {
    return sql(c.execute(in_schemas(
        "DELETE FROM {B}.rooms WHERE id NOT IN (SELECT snapshot_room_id FROM {B}.vantarel_world_backups) AND id NOT "
        "IN (SELECT portal_target_room_id FROM {B}.plan_segments WHERE portal_target_room_id IS NOT NULL)")));
}

Result<std::optional<std::string>> optional_text(Connection& c, std::string_view text,
                                                 std::optional<std::string_view> bound = std::nullopt) {
    auto statement = VANTAREL_TRY(prepare_in_schemas(c, text));
    if (bound) statement.bind(1, *bound);
    if (!VANTAREL_TRY(step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    if (statement.column_class(0) != Statement::StorageClass::Text) return undecodable(statement.column_name(0));
    return std::optional<std::string>(statement.column_text(0));
}

Result<bool> snapshot_in_transaction(Connection& c) {
    const auto world = VANTAREL_TRY(
        optional_text(c,
                      "SELECT COALESCE((SELECT active_room_id FROM {M}.app_preferences WHERE id = 1), (SELECT id FROM "
                      "{M}.rooms ORDER BY sort_order, created_at LIMIT 1))"));
    if (!world) return Unexpected(CoreError::database(SqlFailure::layer("there is no world to back up")));
    const auto name = VANTAREL_TRY(optional_text(c, "SELECT name FROM {M}.rooms WHERE id = ?1", *world));
    if (!name) return Unexpected(CoreError::database(SqlFailure::layer("the active world has no rooms row")));

    const WorldFingerprint fingerprint = VANTAREL_TRY(world_backup_fingerprint(c, *world));
    auto newest = VANTAREL_TRY(prepare_in_schemas(
        c,
        "SELECT fingerprint FROM {B}.vantarel_world_backups WHERE source_room_id = ?1 ORDER BY created_at DESC, "
        "id DESC LIMIT 1"));
    newest.bind(1, std::string_view(*world));
    if (VANTAREL_TRY(step(newest)) && newest.column_class(0) == Statement::StorageClass::Blob) {
        const auto stored = newest.column_blob(0);
        if (stored.size() == fingerprint.size() && std::equal(stored.begin(), stored.end(), fingerprint.begin()))
            return false;
    }
    VANTAREL_TRY(sql(newest.reset()));

    // The steps below write rows before the rows they name; both schemas check at the commit.
    VANTAREL_TRY(defer_foreign_keys(c));
    // The oldest backup goes before the new one is written, while the page cache does not yet hold the
    // copy's pages: deleting it afterwards read its pages back past a full cache, spilling the copy's pages
    // out mid-transaction, and the copy now reuses the pages it frees.
    VANTAREL_TRY(prune_world_backups(c, *world));
    VANTAREL_TRY(copy_snapshot_sources(c, *world));
    // The plain rows of the worlds the world's portals lead to; one already backed up stays as it is.
    VANTAREL_TRY(copy_portal_target_world_rows(c, *world, kMainSchema, kBackupSchema));

    const std::string backup_id = util::Uuid::new_v7().to_string();
    const std::string snapshot_room = "backup:" + backup_id;
    const std::int64_t now = now_unix_millis();
    const std::int64_t sort_order = VANTAREL_TRY(next_world_sort_order(c, kBackupSchema));

    RoomCopyRequest copy;
    copy.source_room_id = *world;
    copy.target_room_id = snapshot_room;
    copy.name = *name;
    copy.sort_order = sort_order;
    copy.now = now;
    copy.target_in_backups = true;
    VANTAREL_TRY(copy_room_between_schemas(c, copy));

    auto record = VANTAREL_TRY(prepare_in_schemas(
        c,
        "INSERT INTO {B}.vantarel_world_backups (id, source_room_id, source_name, snapshot_room_id, fingerprint, "
        "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    record.bind(1, std::string_view(backup_id))
        .bind(2, std::string_view(*world))
        .bind(3, std::string_view(*name))
        .bind(4, std::string_view(snapshot_room))
        .bind_blob(5, fingerprint)
        .bind(6, now);
    VANTAREL_TRY(run(record));

    VANTAREL_TRY(delete_unshown_source_rows(c, kBackupSchema));
    VANTAREL_TRY(delete_orphan_backup_rooms(c));
    return true;
}

// A snapshot writes about a whole world into the attached file and, once five are kept, frees another.
// A page cache that holds a large world's rows keeps the copy and the deletes from writing pages out and
// reading them back inside the transaction; it lasts as long as the attachment. Freed pages go to the
// free list without being zeroed first: zeroing wrote the pruned backup's artwork out once more, and the
// next snapshot writes over those pages anyway.
const std::string kSnapshotSettings = in_schemas("PRAGMA {B}.cache_size = -65536; PRAGMA {B}.secure_delete = FAST");

}  // namespace

void hash_length_prefixed(util::Sha256Hasher& hasher, util::ByteView bytes) {
    std::array<std::uint8_t, 8> length{};
    auto n = static_cast<std::uint64_t>(bytes.size());
    for (auto& byte : length) {
        byte = static_cast<std::uint8_t>(n & 0xFF);
        n >>= 8;
    }
    hasher.update(length);
    if (!bytes.empty()) hasher.update(bytes);
}

Result<WorldFingerprint> world_backup_fingerprint(Connection& c, std::string_view room_id) {
    util::Sha256Hasher hasher;
    auto room = VANTAREL_TRY(prepare(c, "SELECT revision, password_salt, password_hash FROM main.rooms WHERE id = ?1"));
    room.bind(1, room_id);
    if (!VANTAREL_TRY(step(room))) return fail(ErrorKind::NotFound);
    feed_text(hasher, "room");
    VANTAREL_TRY(feed_column(hasher, room, 0, Field::Integer));
    VANTAREL_TRY(feed_column(hasher, room, 1, Field::Blob));
    VANTAREL_TRY(feed_column(hasher, room, 2, Field::Blob));

    for (const Section& section : content_sections()) {
        feed_text(hasher, section.label);
        auto rows = VANTAREL_TRY(prepare(c, section.query));
        rows.bind(1, room_id);
        if (section.query.find("?2") != std::string_view::npos) rows.bind(2, room_id);
        while (VANTAREL_TRY(step(rows)))
            for (std::size_t i = 0; i < section.fields.size(); ++i)
                VANTAREL_TRY(feed_column(hasher, rows, static_cast<int>(i), section.fields[i]));
    }
    return hasher.finish();
}

Result<bool> world_backup_snapshot(Connection& c) {
    VANTAREL_TRY(sql(c.execute(kSnapshotSettings)));
    VANTAREL_TRY(sql(c.execute("BEGIN IMMEDIATE")));
    Result<bool> written = snapshot_in_transaction(c);
    if (written) {
        if (auto committed = c.execute("COMMIT"); !committed)
            written = Unexpected(CoreError::database(committed.error()));
    }
    if (c.in_transaction()) (void)c.execute("ROLLBACK");
    return written;
}

Result<bool> world_backup_snapshot(Lease& lease) {
    auto done = lease.execute([](Connection& c) -> SqlResult<Result<bool>> { return world_backup_snapshot(c); });
    if (!done) return Unexpected(CoreError::database(std::move(done).error()));
    return std::move(*done);
}

}  // namespace vantarel::storage
