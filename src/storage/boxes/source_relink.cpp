/*
 * Points a box's source at a newly chosen path. relink_box_source reads the source's kind and
 * locates the path before it opens a transaction; relink_in_transaction then either rewrites the
 * box's source row or, when another row already holds that locator, moves its users there and
 * deletes the old row. The commit comes last, after the relink has succeeded. Since sources can be
 * shared, other boxes on the same source follow along.
 */
#include "storage/boxes/source_relink.hpp"

#include <optional>
#include <string>

#include "json/describe.hpp"
#include "storage/boxes/box_source_rows.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/boxes/source_registration.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/transaction.hpp"
#include "storage/database/validation.hpp"
#include "storage/managed/managed_paths.hpp"
#include "storage/posters/source_wall_poster_rows.hpp"

namespace vantarel::storage {
namespace {

// A view, not a copy: text must outlive the span. It lets locators and identities be bound as
// blobs, byte for byte.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<records::BoxDto> relink_in_transaction(Connection& c, std::string_view box_id, records::SourceKind kind,
                                              const SourceLocator& locator,
                                              const std::optional<std::filesystem::path>& managed_root) {
    const auto current_row = VANTAREL_TRY(read_box_source(c, box_id));
    if (!current_row) return fail(ErrorKind::NotFound);
    const BoxSourceRow& current = *current_row;

    // A relink can take a source out of the workspace's management, never bring one into it.
    const bool managed = current.managed && managed_root && check_managed_path(*managed_root, locator.native_locator);

    // The locator hash decides between the two ways below: rewriting the current row or using the
    // one already registered.
    auto registered =
        VANTAREL_TRY(sql(c.prepare("SELECT id, source_kind, managed FROM folder_sources WHERE locator_hash = ?")));
    registered.bind_blob(1, locator.locator_hash);
    const std::int64_t now = now_unix_millis();

    // No row holds this locator, so the current one is rewritten in place. Its id stays the same,
    // and whatever refers to it needs no change.
    if (!VANTAREL_TRY(sql(registered.step()))) {
        auto update = VANTAREL_TRY(sql(c.prepare(
            "UPDATE folder_sources SET platform = ?, locator_native = ?, locator_hash = ?, identity_kind = ?, "
            "identity_value = ?, status = 'available', managed = ?, last_seen_at = ?, updated_at = ?, "
            "revision = revision + 1 WHERE id = ?")));
        update.bind(1, locator.platform)
            .bind_blob(2, bytes_of(locator.native_locator))
            .bind_blob(3, locator.locator_hash);
        update.bind(4, locator.identity_kind).bind_blob(5, bytes_of(locator.identity_value)).bind(6, managed ? 1 : 0);
        update.bind(7, now).bind(8, now).bind(9, current.source_id);
        VANTAREL_TRY(sql(update.run()));
        return read_box(c, box_id);
    }

    const std::string target_id = registered.column_text(0);
    const std::string target_kind = registered.column_text(1);
    const bool target_managed = registered.column_int64(2) != 0;
    if (target_kind != "directory" && target_kind != "file") return fail(ErrorKind::CorruptData);
    // Using the found row must change neither the source's kind nor its managed state, as computed
    // above; a file source cannot become a directory this way.
    if (target_kind != json::wire_name(kind) || target_managed != managed) return fail(ErrorKind::InvalidSourceRelink);

    // Equal ids mean the box was relinked to the place it already had, and just the refresh below
    // runs. Otherwise, with boxes A and B on source S1 and the path registered as S2, relinking A
    // moves both to S2 and deletes S1.
    if (target_id != current.source_id) {
        // Boxes and posters leave the row before it goes (both refer to it with ON DELETE RESTRICT); an
        // unlabelled one keeps showing the name it had.
        VANTAREL_TRY(move_boxes_to_source(c, current.source_id, target_id, current.display_name));
        VANTAREL_TRY(move_source_wall_posters_to_source(c, current.source_id, target_id, current.display_name));
        auto remove = VANTAREL_TRY(sql(c.prepare("DELETE FROM folder_sources WHERE id = ?")));
        remove.bind(1, current.source_id);
        VANTAREL_TRY(sql(remove.run()));
    }

    // The locator columns stay as they are, since the row was found by this hash; the identity is
    // replaced by what the path has now.
    auto refresh = VANTAREL_TRY(sql(c.prepare(
        "UPDATE folder_sources SET identity_kind = ?, identity_value = ?, status = 'available', last_seen_at = ?, "
        "updated_at = ?, revision = revision + 1 WHERE id = ?")));
    refresh.bind(1, locator.identity_kind).bind_blob(2, bytes_of(locator.identity_value)).bind(3, now).bind(4, now);
    refresh.bind(5, target_id);
    VANTAREL_TRY(sql(refresh.run()));
    // Read on the same connection, so the result includes the writes not yet committed.
    return read_box(c, box_id);
}

}  // namespace

Result<records::BoxDto> relink_box_source(const LocalState& state, std::string_view box_id,
                                          const std::filesystem::path& new_path) {
    DatabasePool& pool = *state.database;
    const records::SourceKind kind = VANTAREL_TRY(load_box_source_kind(pool, box_id));
    // The box's present kind decides whether a file or a directory is expected at the new path.
    // This happens before the transaction begins, which keeps the path lookup out of it.
    const SourceLocator locator =
        VANTAREL_TRY(locate_chosen_source(new_path, kind == records::SourceKind::File, /*open_test=*/true));

    auto transaction = VANTAREL_TRY(begin_storage_transaction(pool, "relink_box_source", "begin", ""));
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<records::BoxDto>> {
        return relink_in_transaction(c, box_id, kind, locator, state.managed_root);
    });
    // The result has two layers: the outer one carries a database error, the inner one the
    // relink's own answer, such as NotFound or InvalidSourceRelink.
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    // A refused relink returns here, before the commit.
    records::BoxDto box = VANTAREL_TRY(std::move(*outcome));
    // The box is handed back only if the commit succeeds.
    VANTAREL_TRY(commit_storage_transaction(std::move(transaction), "relink_box_source", "commit", ""));
    return box;
}

}  // namespace vantarel::storage
