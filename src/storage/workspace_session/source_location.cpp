/*
 * Ties a portable source to a place picked on this device. The box leads to its source and the
 * source to its kind, which decides how the picked path is resolved. One transaction then writes
 * the same locator into the source row and into this device's binding, and the box is read again
 * for the answer.
 */
#include "storage/workspace_session/workspace_session.hpp"

#include <optional>
#include <string>

#include "platform/source_locators.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "util/bytes.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
Result<records::BoxDto> locate_portable_source(const LocalState& state, std::string_view box_id,
                                               const std::filesystem::path& picked) {
    DatabasePool& pool = *state.database;
    const std::string source_id =
        VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return read_box_source_id(c, box_id); }));
    // A stored id is checked before use: 128 bytes pass, 129 don't, and the UTF-8 test comes
    // before the search for control characters.
    if (source_id.empty() || source_id.size() > 128 || !util::is_valid_utf8(source_id) ||
        util::contains_control_character(source_id))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::string kind =
        VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return read_portable_source_kind(c, source_id); }));
    // The kind comes from the database, not from the caller, so another value means damaged data
    // rather than bad input.
    if (kind != "file" && kind != "directory") return fail(ErrorKind::CorruptData);
    const auto locator = VANTAREL_TRY(platform::resolve_source_locator(picked, kind == "file", false));
    const std::int64_t now = util::now_unix_millis();
    // Both writes share a transaction, so the source row can't show a place for which no binding
    // was recorded.
    VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<void> {
        SourceRowChange change;
        change.id = source_id;
        change.place = SourcePlace{locator.platform, locator.native_locator, locator.locator_hash};
        change.identity = SourceIdentity{locator.identity_kind, util::as_bytes(locator.identity_value)};
        change.status = "available";
        change.last_seen_at = now;
        change.updated_at = now;
        change.raise_revision = true;
        VANTAREL_TRY(change_source_row(c, change));
        return insert_portable_source_binding(
            c, source_id,
            PortableSourceBinding{locator.platform, locator.native_locator, locator.locator_hash, locator.identity_kind,
                                  locator.identity_value, true});
    }));
    return run_on_pool(pool, [&](Connection& c) -> Result<records::BoxDto> {
        auto box = read_box(c, box_id);
        // The box was found at the start, so its absence now is a database error; NotFound would
        // read as if the caller had named an unknown box.
        if (!box && box.error().kind() == ErrorKind::NotFound)
            return Unexpected(CoreError::database(SqlFailure::layer("the located box vanished")));
        return box;
    });
}

}  // namespace vantarel::storage
