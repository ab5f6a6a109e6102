/*
 * Points a box's source at a new location within one transaction. The locator hash decides the
 * path: an unregistered location rewrites the current source row in place, while a registered one
 * keeps its own row and, if it is a different source, takes over the boxes and posters before the
 * old row is deleted. Both paths refresh the identity, status and times, then read the box back on
 * the same connection.
 */
#include "storage/registration/source_registration.hpp"

#include <string>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/posters.hpp"
#include "util/bytes.hpp"

namespace vantarel::storage {
namespace {

Result<records::BoxDto> relink_in_transaction(Connection& c, std::string_view box_id, records::SourceKind kind,
                                              const SourceLocator& locator, bool inside_managed_root) {
    const auto current_row = VANTAREL_TRY(read_box_source(c, box_id));
    if (!current_row) return fail(ErrorKind::NotFound);
    const BoxSourceRow& current = *current_row;

    // A relink can take a source out of the workspace's management, never bring one into it.
    const bool managed = current.managed && inside_managed_root;

    const auto registered = VANTAREL_TRY(find_source_at_locator(c, locator.locator_hash));
    const std::int64_t now = now_unix_millis();
    // Holds what both paths write; the row id is filled in later, since it differs between them.
    SourceRowChange seen_now;
    seen_now.identity = SourceIdentity{locator.identity_kind, util::as_bytes(locator.identity_value)};
    seen_now.status = "available";
    seen_now.last_seen_at = now;
    seen_now.updated_at = now;
    seen_now.raise_revision = true;

    if (!registered) {
        SourceRowChange moved = seen_now;
        moved.id = current.source_id;
        moved.place = SourcePlace{locator.platform, locator.native_locator, locator.locator_hash};
        moved.managed = managed;
        VANTAREL_TRY(change_source_row(c, moved));
        return read_box(c, box_id);
    }

    const std::string& target_id = registered->id;
    // Tested before the first write. A managed source moved within the root needs a managed row
    // here, but moved outside it (true and false gives false) it needs an unmanaged one.
    if (registered->kind != kind || registered->managed != managed) return fail(ErrorKind::InvalidSourceRelink);

    // Equal ids mean the source is already registered at this place, so only the refresh below
    // remains to be done.
    if (target_id != current.source_id) {
        // Boxes and posters leave the row before it goes (both refer to it with ON DELETE RESTRICT); an
        // unlabelled one keeps showing the name it had.
        VANTAREL_TRY(move_boxes_to_source(c, current.source_id, target_id, current.display_name));
        VANTAREL_TRY(move_source_wall_posters_to_source(c, current.source_id, target_id, current.display_name));
        VANTAREL_TRY(delete_source_row(c, current.source_id));
    }

    // Place and managed flag stay unset here, because the target row was found by this locator and
    // its flag was just compared.
    seen_now.id = target_id;
    VANTAREL_TRY(change_source_row(c, seen_now));
    return read_box(c, box_id);
}

}  // namespace

Result<records::BoxDto> record_box_source_relink(DatabasePool& pool, std::string_view box_id, records::SourceKind kind,
                                                 const SourceLocator& locator, bool inside_managed_root) {
    auto transaction = VANTAREL_TRY(begin_storage_transaction(pool, "relink_box_source", "begin", ""));
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<records::BoxDto>> {
        return relink_in_transaction(c, box_id, kind, locator, inside_managed_root);
    });
    // The outer result carries a failure of the run itself, the inner one the refusals from the
    // function above; both return before the commit.
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    records::BoxDto box = VANTAREL_TRY(std::move(*outcome));
    VANTAREL_TRY(commit_storage_transaction(std::move(transaction), "relink_box_source", "commit", ""));
    return box;
}

}  // namespace vantarel::storage
