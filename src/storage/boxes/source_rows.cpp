/*
 * Creates, finds, changes, copies and deletes the rows of `folder_sources`, each function
 * preparing its own statement on the caller's connection. Values are bound as parameters, while
 * schema and column names are joined into the SQL text. Lookups either pass over the storage scope
 * or are limited to one: 'portable', or 'local_world' with a world id. Partial rewrites go through
 * change_source_row, which builds its UPDATE from a SourceRowChange that source_found_at can fill
 * in. No function opens a transaction, so a caller whose steps must stand or fall together, such
 * as staging a row, deleting it and inserting it under a new id, has to hold one around them.
 */
#include "storage/boxes/boxes.hpp"

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "util/bytes.hpp"

namespace vantarel::storage {
namespace {

// Fills two neighbouring parameters, kind at `kind_index` and value right after it, so a statement
// must place the two columns side by side. With index 6 the kind goes to 6 and the bytes to 7.
// Without an identity both become NULL, which keeps the pair from being half filled.
void bind_identity(Statement& statement, int kind_index, const std::optional<SourceIdentity>& identity) {
    if (!identity) {
        statement.bind_null(kind_index).bind_null(kind_index + 1);
        return;
    }
    statement.bind(kind_index, identity->kind).bind_blob(kind_index + 1, identity->value);
}

// The columns a copy of a source row carries from one schema or table to another (a backup, a staging
// table): the row as another device knows it, without this device's scope.
constexpr std::string_view kCopiedColumns[] = {
    "id",         "platform",       "locator_native", "locator_hash", "display_name", "identity_kind", "identity_value",
    "status",     "last_seen_at",   "revision",       "created_at",   "updated_at",   "managed",       "source_kind",
    "sync_owned", "sync_new_count",
};

// The copied columns, comma-separated, with or without the id (the first).
std::string copied_column_list(bool with_id) {
    std::string list;
    for (const std::string_view column : kCopiedColumns) {
        // Without the id the list starts at "platform". insert_staged_source_row puts a parameter
        // in the place of the id, so "id" has to stay the first entry of kCopiedColumns or the
        // values would shift against the columns.
        if (!with_id && column == "id") continue;
        // Asks whether the list is still empty rather than whether this is the first column, so
        // skipping the id leaves no leading comma.
        if (!list.empty()) list += ", ";
        list += column;
    }
    return list;
}

// The first column of the first row, if there is a row.
Result<std::optional<std::string>> first_text(Statement& statement) {
    // The caller binds the parameters first. An exhausted statement gives an empty optional, which
    // is a normal answer and distinct from a failing step.
    if (!VANTAREL_TRY(step(statement))) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

}  // namespace

// The placeholders are numbered because their order in VALUES is not the order of binding: status
// is ?13 and the time seen ?14, though both stand before later columns with lower numbers. ?10
// serves both created_at and updated_at, so a new row starts with the two equal. The revision is
// the literal 1 and takes no parameter.
SqlResult<void> insert_source_row(Connection& c, const NewSourceRow& row) {
    auto insert = c.prepare(
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind, "
        "identity_value, status, source_kind, managed, last_seen_at, revision, created_at, updated_at, "
        "storage_scope, local_world_id, sync_owned) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?13, ?8, ?9, ?14, 1, ?10, "
        "?10, ?11, ?12, ?15)");
    if (!insert) return Unexpected(std::move(insert).error());
    insert->bind(1, row.id).bind(2, row.platform).bind_blob(3, util::as_bytes(row.native_locator));
    insert->bind_blob(4, row.locator_hash).bind(5, row.display_name);
    bind_identity(*insert, 6, row.identity);
    insert->bind(8, json::wire_name(row.kind)).bind(9, row.managed ? 1 : 0).bind(10, row.now);
    // The scope and the world id follow from the same optional, so a 'local_world' row has a world
    // and a 'portable' row has NULL there. The world lookups below depend on that pairing.
    insert->bind(11, row.local_world_id ? "local_world" : "portable");
    if (row.local_world_id)
        insert->bind(12, *row.local_world_id);
    else
        insert->bind_null(12);
    // A missing source gets status 'missing' and a NULL time seen, yet its created and updated
    // times are still `now`.
    insert->bind(13, row.missing ? "missing" : "available");
    if (row.missing)
        insert->bind_null(14);
    else
        insert->bind(14, row.now);
    insert->bind(15, row.sync_owned ? 1 : 0);
    return insert->run();
}

// Passing no identity clears the stored one, since both columns are written in either case. The
// parameters are positional and the identity takes 2 and 3, which is why `now` continues at 4. The
// place, kind, scope and `managed` stay as they are.
Result<void> refresh_source_row(Connection& c, std::string_view id, std::string_view display_name,
                                const std::optional<SourceIdentity>& identity, std::int64_t now) {
    auto update = VANTAREL_TRY(prepare(
        c,
        "UPDATE folder_sources SET display_name = ?, identity_kind = ?, identity_value = ?, status = 'available', "
        "last_seen_at = ?, revision = revision + 1, updated_at = ? WHERE id = ?"));
    update.bind(1, display_name);
    bind_identity(update, 2, identity);
    update.bind(4, now).bind(5, now).bind(6, id);
    return run(update);
}

// Looks the id up in any scope. `room_id` is left unset here, as no box takes part in the query.
Result<std::optional<StoredSource>> read_stored_source(Connection& c, std::string_view id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT id, platform, locator_native, identity_kind, identity_value, source_kind "
                                    "FROM folder_sources WHERE id = ?"));
    row.bind(1, id);
    if (!VANTAREL_TRY(step(row))) return std::optional<StoredSource>();
    StoredSource out;
    out.source_id = row.column_text(0);
    out.platform = row.column_text(1);
    const auto locator = row.column_blob(2);
    out.locator.assign(locator.begin(), locator.end());
    // The two identity columns are tested separately, so a NULL stays apart from an empty text or
    // an empty blob in the result.
    if (!row.column_is_null(3)) out.identity_kind = row.column_text(3);
    if (!row.column_is_null(4)) out.identity_value = row.column_blob(4);
    out.source_kind = row.column_text(5);
    return std::optional<StoredSource>(std::move(out));
}

// A source that exists but belongs to a world's own scope also gives NotFound, because the scope
// is part of the condition.
Result<std::string> read_portable_source_kind(Connection& c, std::string_view id) {
    auto row =
        VANTAREL_TRY(prepare(c, "SELECT source_kind FROM folder_sources WHERE id = ? AND storage_scope = 'portable'"));
    row.bind(1, id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::NotFound);
    return row.column_text(0);
}

Result<std::vector<std::string>> list_source_ids(Connection& c) {
    // Rows created at the same time are ordered by rowid, which keeps the list from varying
    // between calls.
    auto rows = VANTAREL_TRY(prepare(c, "SELECT id FROM folder_sources ORDER BY created_at, rowid"));
    std::vector<std::string> ids;
    while (VANTAREL_TRY(step(rows))) ids.push_back(rows.column_text(0));
    return ids;
}

// Two lookups in order of certainty: a source at this very locator wins even when another row has
// the same identity and was updated later. The identity is tried only when the locator finds
// nothing, which covers an item that has moved. Both stay within the one world, so a portable
// source at the same locator is not returned.
Result<std::optional<std::string>> find_world_local_source(Connection& c, std::string_view world_id,
                                                           const util::Sha256Digest& locator_hash,
                                                           const std::optional<SourceIdentity>& identity) {
    auto by_locator = VANTAREL_TRY(prepare(c,
                                           "SELECT id FROM folder_sources WHERE storage_scope = 'local_world' AND "
                                           "local_world_id = ? AND locator_hash = ?"));
    by_locator.bind(1, world_id).bind_blob(2, locator_hash);
    if (VANTAREL_TRY(step(by_locator))) return std::optional<std::string>(by_locator.column_text(0));
    if (!identity) return std::optional<std::string>();
    auto by_identity = VANTAREL_TRY(prepare(c,
                                            "SELECT id FROM folder_sources WHERE storage_scope = 'local_world' AND "
                                            "local_world_id = ? AND identity_kind = ? AND identity_value = ? ORDER "
                                            "BY updated_at DESC LIMIT 1"));
    by_identity.bind(1, world_id).bind(2, identity->kind).bind_blob(3, identity->value);
    if (VANTAREL_TRY(step(by_identity))) return std::optional<std::string>(by_identity.column_text(0));
    return std::optional<std::string>();
}

Result<std::optional<SourceAtLocator>> find_source_at_locator(Connection& c, const util::Sha256Digest& locator_hash) {
    auto found = VANTAREL_TRY(
        prepare(c, "SELECT id, source_kind, storage_scope, managed FROM folder_sources WHERE locator_hash = ?"));
    // The scope is returned rather than filtered on, so the caller has to look at `storage_scope`
    // before treating the source as portable.
    found.bind_blob(1, locator_hash);
    if (!VANTAREL_TRY(step(found))) return std::optional<SourceAtLocator>();
    // Columns are read by name from here on, so their order in the SELECT does not matter. A value
    // that does not decode ends the lookup with a failure instead of giving a partly filled
    // source.
    const RowColumns columns(found);
    SourceAtLocator source;
    source.kind = VANTAREL_TRY(columns.enumerated<records::SourceKind>("source_kind"));
    source.storage_scope = VANTAREL_TRY(columns.text("storage_scope"));
    source.id = VANTAREL_TRY(columns.text("id"));
    source.managed = VANTAREL_TRY(columns.boolean("managed"));
    return std::optional<SourceAtLocator>(std::move(source));
}

Result<std::optional<std::string>> find_source_id_at_locator(Connection& c, const util::Sha256Digest& locator_hash,
                                                             std::optional<std::string_view> except) {
    // "main" is named outright, so a table of the same name in the temp or an attached schema
    // cannot be picked up.
    return find_source_id_with_locator_hash(c, "main", locator_hash, except);
}

Result<std::optional<std::string>> find_source_id_with_locator_hash(Connection& c, std::string_view schema,
                                                                    std::span<const std::uint8_t> locator_hash,
                                                                    std::optional<std::string_view> except) {
    // The schema goes into the text because an SQL parameter can stand for a value but not for a
    // name; it has to name the main or an attached schema. The `?2` condition is present only when
    // there is an id to exclude.
    auto found =
        VANTAREL_TRY(prepare(c, "SELECT id FROM " + std::string(schema) + ".folder_sources WHERE locator_hash = ?1" +
                                    (except ? " AND id <> ?2" : "") + " ORDER BY id LIMIT 1"));
    found.bind_blob(1, locator_hash);
    // Bound under the same condition that put `?2` into the text; without it the statement has no
    // second parameter.
    if (except) found.bind(2, *except);
    return first_text(found);
}

Result<std::optional<std::string>> find_portable_source_by_identity(Connection& c, const SourceIdentity& identity,
                                                                    std::string_view source_kind) {
    // `sync_owned` is 0 or 1, so descending order puts the owned rows first. An owned row created
    // at 200 is chosen over an unowned one created at 100; between two owned rows the one created
    // earlier is chosen.
    auto found = VANTAREL_TRY(prepare(c,
                                      "SELECT id FROM folder_sources WHERE identity_kind = ? AND identity_value = ? "
                                      "AND source_kind = ? AND storage_scope = 'portable' ORDER BY sync_owned DESC, "
                                      "created_at LIMIT 1"));
    found.bind(1, identity.kind).bind_blob(2, identity.value).bind(3, source_kind);
    return first_text(found);
}

Result<std::optional<std::string>> find_portable_source_id_at_locator(Connection& c,
                                                                      const util::Sha256Digest& locator_hash) {
    // A source of a world's own scope at this locator counts as no match.
    auto found = VANTAREL_TRY(
        prepare(c, "SELECT id FROM folder_sources WHERE locator_hash = ? AND storage_scope = 'portable' LIMIT 1"));
    found.bind_blob(1, locator_hash);
    return first_text(found);
}

Result<void> visit_managed_source_places(Connection& c,
                                         const std::function<Result<void>(const StoredSourcePlace&)>& visit) {
    auto select = VANTAREL_TRY(
        prepare(c, "SELECT id, platform, locator_native, source_kind FROM folder_sources WHERE managed = 1"));
    // The SELECT is still open while `visit` runs. A visit that changes `folder_sources` on the
    // same connection can therefore affect which rows are still to come, so such changes are
    // better gathered and made after the loop. A failing visit ends the walk and its failure is
    // returned; rows already visited are not undone.
    while (VANTAREL_TRY(step(select))) {
        // The native locator is stored as a blob, so its bytes are copied into the string
        // unchanged, including any zero bytes.
        const auto locator = select.column_blob(2);
        VANTAREL_TRY(visit(StoredSourcePlace{select.column_text(0), select.column_text(1),
                                             std::string(locator.begin(), locator.end()), select.column_text(3)}));
    }
    return {};
}

Result<std::optional<std::string>> find_other_portable_source_at_locator(Connection& c,
                                                                         const util::Sha256Digest& locator_hash,
                                                                         std::string_view except) {
    // The ordering by id makes the choice repeatable when several rows qualify.
    auto found = VANTAREL_TRY(prepare(c,
                                      "SELECT id FROM folder_sources WHERE locator_hash = ? AND id <> ? AND "
                                      "storage_scope = 'portable' ORDER BY id LIMIT 1"));
    found.bind_blob(1, locator_hash).bind(2, except);
    return first_text(found);
}

Result<bool> source_row_exists(Connection& c, std::string_view id) {
    auto found = VANTAREL_TRY(prepare(c, "SELECT EXISTS(SELECT 1 FROM folder_sources WHERE id = ?)"));
    found.bind(1, id);
    // EXISTS gives exactly one row whether or not the source is there, so only a failure of the
    // step matters and its row flag is dropped.
    VANTAREL_TRY(step(found));
    return found.column_int64(0) != 0;
}

Result<void> delete_source_row(Connection& c, std::string_view id, std::string_view schema) {
    // An id without a row deletes nothing, and SQL does not treat that as a failure. Nothing is
    // checked here about boxes or posters that show the source; delete_source_row_unless_shown
    // does that.
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(schema) + ".folder_sources WHERE id = ?"));
    remove.bind(1, id);
    return run(remove);
}

Result<bool> delete_source_row_unless_shown(Connection& c, std::string_view id) {
    // The check and the deletion are one statement, so no box or poster can be added between them.
    // `?1` appears three times and is bound once.
    auto forget = VANTAREL_TRY(prepare(
        c,
        "DELETE FROM folder_sources WHERE id = ?1 AND NOT EXISTS ( SELECT 1 FROM boxes WHERE folder_source_id = ?1 ) "
        "AND NOT EXISTS ( SELECT 1 FROM source_wall_posters WHERE folder_source_id = ?1 )"));
    forget.bind(1, id);
    VANTAREL_TRY(run(forget));
    // The count belongs to the latest change on the connection, so it has to be read before
    // another statement writes. False means either that something still shows the source or that
    // there was no such row.
    return c.changes() != 0;
}

// Collects the columns to write, then builds and binds one UPDATE in the same order: column i gets
// parameter i + 1, the id the next one, and the `managed` condition the one after. A change of
// display_name and updated_at gives "display_name = ?1, updated_at = ?2 WHERE id = ?3", with
// "managed = ?4" if asked for. The change must give at least one column or raise the revision,
// since SQL has no UPDATE with an empty SET list.
Result<bool> change_source_row(Connection& c, const SourceRowChange& change) {
    using Value = std::variant<std::nullptr_t, std::int64_t, std::string_view, util::ByteView>;
    // The values are views into `change`, so nothing is copied; the data behind it must stay alive
    // until the statement has run.
    std::vector<std::pair<std::string_view, Value>> columns;
    if (change.place) {
        columns.emplace_back("platform", change.place->platform);
        columns.emplace_back("locator_native", util::as_bytes(change.place->native_locator));
        columns.emplace_back("locator_hash", util::ByteView(change.place->locator_hash));
    }
    if (change.display_name) columns.emplace_back("display_name", *change.display_name);
    if (change.identity) {
        // The outer optional says whether to write the identity at all, the inner one whether
        // there is an identity. An empty inner one writes NULL to both columns, while an unset
        // outer one leaves them as stored.
        const std::optional<SourceIdentity>& identity = *change.identity;
        columns.emplace_back("identity_kind", identity ? Value(std::string_view(identity->kind)) : Value(nullptr));
        columns.emplace_back("identity_value", identity ? Value(identity->value) : Value(nullptr));
    }
    if (change.status) columns.emplace_back("status", *change.status);
    if (change.source_kind) columns.emplace_back("source_kind", *change.source_kind);
    if (change.managed) columns.emplace_back("managed", std::int64_t{*change.managed ? 1 : 0});
    // False means "leave it", not "clear it": this change can mark a row as owned but cannot take
    // the mark away.
    if (change.sync_owned) columns.emplace_back("sync_owned", std::int64_t{1});
    // Scope and world are written together so that they cannot disagree. An unset world leaves
    // both alone, so a row cannot be made portable again through this function.
    if (change.local_world_id) {
        columns.emplace_back("storage_scope", std::string_view("local_world"));
        columns.emplace_back("local_world_id", *change.local_world_id);
    }
    // Compared when only a differing row is changed; the times and the revision follow from the rest.
    const std::size_t compared = columns.size();
    if (change.last_seen_at) columns.emplace_back("last_seen_at", *change.last_seen_at);
    if (change.updated_at) columns.emplace_back("updated_at", *change.updated_at);

    std::string text = "UPDATE folder_sources SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += ", ";
        text += columns[i].first;
        text += " = ?" + std::to_string(i + 1);
    }
    // The comma depends on whether a column came before, as raising the revision may be the only
    // thing the change does.
    if (change.raise_revision) text += columns.empty() ? "revision = revision + 1" : ", revision = revision + 1";
    const int id_index = static_cast<int>(columns.size()) + 1;
    text += " WHERE id = ?" + std::to_string(id_index);
    if (change.only_if_managed) text += " AND managed = ?" + std::to_string(id_index + 1);
    // Reuses the parameters of the SET list. IS NOT treats NULL as an ordinary value: a stored
    // NULL differs from a new text and equals a new NULL, where <> would give NULL and miss the
    // difference. With times alone to write, `compared` is 0 and no condition is added, so the row
    // is updated regardless.
    if (change.only_if_different && compared > 0) {
        text += " AND (";
        for (std::size_t i = 0; i < compared; ++i) {
            if (i > 0) text += " OR ";
            text += std::string(columns[i].first) + " IS NOT ?" + std::to_string(i + 1);
        }
        text += ")";
    }

    auto update = VANTAREL_TRY(prepare(c, text));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Bytes have to be bound as a blob, because SQLite does not consider a blob and a
                // text equal even when their bytes match, and the hash and identity lookups here
                // bind blobs.
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    update.bind_null(index);
                else if constexpr (std::is_same_v<T, util::ByteView>)
                    update.bind_blob(index, value);
                else
                    update.bind(index, value);
            },
            columns[i].second);
    }
    update.bind(id_index, change.id);
    if (change.only_if_managed) update.bind(id_index + 1, *change.only_if_managed ? 1 : 0);
    VANTAREL_TRY(run(update));
    // SQLite counts the rows that the WHERE clause matched, even if the values written are the
    // same as before. To learn whether anything really differed, a caller needs
    // `only_if_different`.
    return c.changes() > 0;
}

// Only fills in the change; nothing is written until change_source_row gets it. The change borrows
// the id, the locator's texts and the identity bytes, so `id` and `locator` must outlive it.
SourceRowChange source_found_at(std::string_view id, const platform::ResolvedSourceLocator& locator, std::int64_t now) {
    SourceRowChange change;
    change.id = id;
    change.place = SourcePlace{locator.platform, locator.native_locator, locator.locator_hash};
    change.display_name = locator.display_name;
    // An empty kind means the locator has no identity. The outer optional is set even so, which
    // makes the update clear an old identity instead of leaving that of an item found there
    // before.
    if (locator.identity_kind.empty())
        change.identity = std::optional<SourceIdentity>();
    else
        change.identity = SourceIdentity{locator.identity_kind, util::as_bytes(locator.identity_value)};
    change.status = "available";
    change.last_seen_at = now;
    change.updated_at = now;
    change.raise_revision = true;
    return change;
}

Result<void> record_source_status(Connection& c, std::string_view id, std::string_view status,
                                  std::optional<std::int64_t> seen_at) {
    // COALESCE keeps the stored time when `seen_at` is absent: a row last seen at 500 still says
    // 500 after a check that did not find it, and only its status changes. `updated_at` is not
    // touched either.
    auto update = VANTAREL_TRY(
        prepare(c, "UPDATE folder_sources SET status = ?, last_seen_at = COALESCE(?, last_seen_at) WHERE id = ?"));
    update.bind(1, status);
    if (seen_at)
        update.bind(2, *seen_at);
    else
        update.bind_null(2);
    update.bind(3, id);
    return run(update);
}

// Reads every row regardless of scope. SqlResult passes the engine's failure on as it is, and a
// failure partway drops the states gathered so far.
SqlResult<std::vector<SourceSeenState>> read_source_seen_states(Connection& c) {
    auto rows = c.prepare("SELECT id, status, last_seen_at, revision, updated_at FROM folder_sources");
    if (!rows) return Unexpected(std::move(rows).error());
    std::vector<SourceSeenState> states;
    for (;;) {
        auto stepped = rows->step();
        if (!stepped) return Unexpected(std::move(stepped).error());
        if (!*stepped) return states;
        // A time that was never recorded stays an empty optional rather than 0, so restoring it
        // writes NULL again.
        states.push_back({rows->column_text(0), rows->column_text(1),
                          rows->column_is_null(2) ? std::nullopt : std::optional(rows->column_int64(2)),
                          rows->column_int64(3), rows->column_int64(4)});
    }
}

// Writes the saved revision as it was instead of raising the current one, so it can go down. A
// source deleted since the states were read matches no row and is not created again.
SqlResult<void> restore_source_seen_state(Connection& c, const SourceSeenState& state) {
    auto update =
        c.prepare("UPDATE folder_sources SET status = ?, last_seen_at = ?, revision = ?, updated_at = ? WHERE id = ?");
    if (!update) return Unexpected(std::move(update).error());
    update->bind(1, state.status);
    if (state.last_seen_at)
        update->bind(2, *state.last_seen_at);
    else
        update->bind_null(2);
    update->bind(3, state.revision).bind(4, state.updated_at).bind(5, state.id);
    return update->run();
}

Result<void> count_new_managed_item(Connection& c, std::string_view id, std::int64_t now) {
    // The addition happens inside the statement, so no earlier read of the count can be out of
    // date. The revision rises with each new item.
    auto count = VANTAREL_TRY(prepare(c,
                                      "UPDATE folder_sources SET sync_new_count = sync_new_count + 1, revision = "
                                      "revision + 1, updated_at = ? WHERE id = ? AND source_kind = 'directory'"));
    count.bind(1, now).bind(2, id);
    return run(count);
}

Result<void> acknowledge_new_managed_items(Connection& c, std::string_view id, std::int64_t count, std::int64_t now) {
    // MAX with two arguments is SQLite's larger-of-two function: 5 new items less 2 leaves 3,
    // while 3 less 5 gives 0. The condition on a count above 0 leaves a row with nothing new
    // alone, so its revision and update time do not move for no reason.
    auto lower = VANTAREL_TRY(
        prepare(c,
                "UPDATE folder_sources SET sync_new_count = MAX(sync_new_count - ?, 0), revision = revision + 1, "
                "updated_at = ? WHERE id = ? AND managed = 1 AND source_kind = 'directory' AND sync_new_count > 0"));
    lower.bind(1, count).bind(2, now).bind(3, id);
    return run(lower);
}

Result<void> copy_source_row_between(Connection& c, std::string_view id, std::string_view from, std::string_view to,
                                     SourceRowCopy how) {
    // The same list names the target columns and the selected ones, so each value lands in its own
    // column whatever order the two schemas define. Columns outside the list take the target
    // table's defaults on insertion and are kept on replacement.
    const std::string columns = copied_column_list(true);
    std::string text = "INSERT INTO " + std::string(to) + ".folder_sources (" + columns + ") SELECT " + columns +
                       " FROM " + std::string(from) + ".folder_sources WHERE id = ?1";
    // `excluded` is the row that could not be inserted, here the one from `from`. Only a clash on
    // the id turns into an update; any other unique value already taken in the target still fails
    // the statement. SQLite also needs the WHERE of the SELECT before ON CONFLICT, as it could
    // otherwise read ON as part of a join. With Insert, an id already present is a failure.
    if (how == SourceRowCopy::Replace) {
        text += " ON CONFLICT (id) DO UPDATE SET ";
        bool first = true;
        for (const std::string_view column : kCopiedColumns) {
            if (column == "id" || column == "created_at") continue;
            if (!first) text += ", ";
            first = false;
            text += std::string(column) + " = excluded." + std::string(column);
        }
    }
    auto copy = VANTAREL_TRY(prepare(c, text));
    copy.bind(1, id);
    return run(copy);
}

Result<void> delete_unshown_source_rows(Connection& c, std::string_view schema) {
    // The boxes and posters are looked up in the same schema as the sources, so what is shown in
    // another schema does not keep a row here.
    const std::string in(schema);
    return sql(c.execute("DELETE FROM " + in + ".folder_sources WHERE id NOT IN (SELECT folder_source_id FROM " + in +
                         ".boxes) AND id NOT IN (SELECT folder_source_id FROM " + in + ".source_wall_posters)"));
}

Result<void> stage_source_row(Connection& c, std::string_view id) {
    // "WHERE 0" selects no rows, so this creates an empty table with the columns of
    // `folder_sources`. It is temporary to the connection, so staging and inserting must use the
    // same one.
    VANTAREL_TRY(sql(c.execute(
        "CREATE TEMP TABLE IF NOT EXISTS portable_source_repair_stage AS SELECT * FROM folder_sources WHERE 0")));
    // The table outlives a single use, and insert_staged_source_row reads all of it without a
    // condition. A row left from an earlier call would be inserted as well, under the same new id.
    VANTAREL_TRY(sql(c.execute("DELETE FROM temp.portable_source_repair_stage")));
    auto stage = VANTAREL_TRY(
        prepare(c, "INSERT INTO temp.portable_source_repair_stage SELECT * FROM folder_sources WHERE id = ?"));
    stage.bind(1, id);
    return run(stage);
}

Result<void> insert_staged_source_row(Connection& c, std::string_view id) {
    // The parameter takes the place of the id, and the list without the id supplies the rest in
    // matching order. If the staged id had no row, the table is empty and nothing is inserted,
    // without a failure.
    auto insert = VANTAREL_TRY(prepare(c,
                                       // The copy takes the new id and every other column of the staged row.
                                       "INSERT INTO folder_sources (" + copied_column_list(true) + ") SELECT ?, " +
                                           copied_column_list(false) + " FROM temp.portable_source_repair_stage"));
    insert.bind(1, id);
    return run(insert);
}

Result<std::optional<PortableSourceDescription>> read_portable_source_description(Connection& c, std::string_view id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT platform, locator_native, display_name, source_kind, managed FROM "
                                    "folder_sources WHERE id = ? AND storage_scope = 'portable'"));
    row.bind(1, id);
    if (!VANTAREL_TRY(step(row))) return std::optional<PortableSourceDescription>();
    // The locator is a blob and is turned into a string byte for byte, with no change of encoding.
    const std::vector<std::uint8_t> locator = row.column_blob(1);
    return std::optional<PortableSourceDescription>(
        PortableSourceDescription{row.column_text(0), std::string(locator.begin(), locator.end()), row.column_text(2),
                                  row.column_text(3), row.column_int64(4) != 0});
}

Result<void> upsert_synchronised_source_row(Connection& c, const SynchronisedSourceRow& row) {
    // The revision and the last two columns are literals in VALUES and take no parameter, so
    // created_at is 10 and source_kind 13. On a clash the update raises the revision of the stored
    // row, from 7 to 8 for example; `excluded.revision` would be the literal 1. created_at,
    // sync_owned and sync_new_count are not in the update, so an existing row keeps them.
    auto upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind,\n"
        "    identity_value, status, last_seen_at, revision, created_at, updated_at, managed, source_kind,\n"
        "    sync_owned, sync_new_count)\n"
        "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, 0)\n"
        "ON CONFLICT(id) DO UPDATE SET platform = excluded.platform, locator_native = excluded.locator_native,\n"
        "    locator_hash = excluded.locator_hash, display_name = excluded.display_name,\n"
        "    identity_kind = excluded.identity_kind, identity_value = excluded.identity_value,\n"
        "    status = excluded.status, last_seen_at = excluded.last_seen_at, managed = excluded.managed,\n"
        "    source_kind = excluded.source_kind, revision = folder_sources.revision + 1,\n"
        "    updated_at = excluded.updated_at"));
    upsert.bind(1, row.id)
        .bind(2, row.platform)
        .bind_blob(3, util::as_bytes(row.native_locator))
        .bind_blob(4, row.locator_hash)
        .bind(5, row.display_name);
    // Kind and value are separate optionals here and are bound one by one, unlike in
    // bind_identity, so giving both or neither is up to the caller.
    if (row.identity_kind)
        upsert.bind(6, *row.identity_kind);
    else
        upsert.bind_null(6);
    if (row.identity_value)
        upsert.bind_blob(7, util::as_bytes(*row.identity_value));
    else
        upsert.bind_null(7);
    upsert.bind(8, row.available ? "available" : "offline");
    // An unavailable source gets a NULL time seen, and on an existing row that replaces the
    // earlier time, whereas record_source_status keeps it.
    if (row.available)
        upsert.bind(9, row.now);
    else
        upsert.bind_null(9);
    upsert.bind(10, row.now).bind(11, row.now).bind(12, row.managed ? 1 : 0).bind(13, row.source_kind);
    return run(upsert);
}

}  // namespace vantarel::storage
