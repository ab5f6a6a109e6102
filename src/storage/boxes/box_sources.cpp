#include "storage/boxes/box_sources.hpp"

#include "json/describe.hpp"
#include "platform/file_identity.hpp"
#include "platform/source_probe.hpp"
#include "storage/boxes/box_source_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::storage {

Result<std::optional<StoredSource>> load_stored_source(DatabasePool& pool, StoredSourceKey key, std::string_view id) {
    if (key == StoredSourceKey::Box) {
        // The box's world comes along when the key is a box.
        auto row = VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return read_box_source(c, id); }));
        if (!row) return std::optional<StoredSource>();
        return std::optional<StoredSource>(StoredSource{std::move(row->source_id), std::move(row->room_id),
                                                        std::move(row->platform), std::move(row->locator),
                                                        std::move(row->identity_kind), std::move(row->identity_value),
                                                        std::move(row->source_kind)});
    }
    auto row = pool.run([id = std::string(id)](Connection& c) -> SqlResult<std::optional<StoredSource>> {
                       auto statement = c.prepare(
                           "SELECT id, platform, locator_native, identity_kind, identity_value, source_kind "
                           "FROM folder_sources WHERE id = ?");
                       if (!statement) return Unexpected(std::move(statement).error());
                       statement->bind(1, id);
                       auto found = statement->step();
                       if (!found) return Unexpected(std::move(found).error());
                       if (!*found) return std::optional<StoredSource>();
                       StoredSource out;
                       out.source_id = statement->column_text(0);
                       out.platform = statement->column_text(1);
                       const auto locator = statement->column_blob(2);
                       out.locator.assign(locator.begin(), locator.end());
                       if (!statement->column_is_null(3)) out.identity_kind = statement->column_text(3);
                       if (!statement->column_is_null(4)) out.identity_value = statement->column_blob(4);
                       out.source_kind = statement->column_text(5);
                       return std::optional<StoredSource>(std::move(out));
                   });
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    return std::move(*row);
}

Result<void> set_source_status(const LocalState& state, std::string_view source_id, records::SourceStatus status,
                               std::optional<std::int64_t> last_seen_at) {
    auto done = state.database
                    ->run([id = std::string(source_id), status_text = std::string(json::wire_name(status)),
                           last_seen_at](Connection& c) -> SqlResult<void> {
                        auto statement = c.prepare(
                            "UPDATE folder_sources SET status = ?, last_seen_at = COALESCE(?, last_seen_at) "
                            "WHERE id = ?");
                        if (!statement) return Unexpected(std::move(statement).error());
                        statement->bind(1, status_text);
                        if (last_seen_at) {
                            statement->bind(2, *last_seen_at);
                        } else {
                            statement->bind_null(2);
                        }
                        statement->bind(3, id);
                        return statement->run();
                    });
    if (!done) return Unexpected(CoreError::database(std::move(done).error()));
    return {};
}

Result<CheckedSource> refresh_source_status(const LocalState& state, std::string_view source_id) {
    auto row = VANTAREL_TRY(load_stored_source(*state.database, StoredSourceKey::Source, source_id));
    if (!row) return fail(ErrorKind::NotFound);
    if (row->source_kind != "directory" && row->source_kind != "file") return fail(ErrorKind::CorruptData);
    const bool is_file = row->source_kind == "file";
    auto path = VANTAREL_TRY(decode_native_locator(row->platform, row->locator));

    platform::SourceProbeRequest request{std::string(source_id), !is_file, row->platform, row->locator,
                                         row->identity_kind, row->identity_value};
    const platform::SourceProbeResult probed = platform::probe_source_status(request);
    const bool seen = probed.check == platform::SourceCheck::Same;
    VANTAREL_TRY(set_source_status(state, source_id, probed.status,
                                   seen ? std::optional<std::int64_t>(now_unix_millis()) : std::nullopt));
    switch (probed.check) {
        case platform::SourceCheck::Same: return CheckedSource{std::string(source_id), std::move(path), is_file};
        case platform::SourceCheck::Gone: return fail(ErrorKind::SourceMissing);
        case platform::SourceCheck::Changed: return fail(ErrorKind::SourceChanged);
        case platform::SourceCheck::PermissionDenied: return fail(ErrorKind::PermissionDenied);
        case platform::SourceCheck::Unavailable: break;
    }
    return fail(ErrorKind::SourceUnavailable);
}

Result<CheckedSource> resolve_box_source(const LocalState& state, std::string_view box_id) {
    auto row = VANTAREL_TRY(load_stored_source(*state.database, StoredSourceKey::Box, box_id));
    if (!row) return fail(ErrorKind::NotFound);
    return refresh_source_status(state, row->source_id);
}

Result<records::SourceKind> load_box_source_kind(DatabasePool& pool, std::string_view box_id) {
    auto row = VANTAREL_TRY(load_stored_source(pool, StoredSourceKey::Box, box_id));
    if (!row) return fail(ErrorKind::NotFound);
    if (row->source_kind == "file") return records::SourceKind::File;
    if (row->source_kind == "directory") return records::SourceKind::Directory;
    return fail(ErrorKind::CorruptData);
}

Result<CheckedSource> resolve_box_folder_source(const LocalState& state, std::string_view box_id) {
    auto source = VANTAREL_TRY(resolve_box_source(state, box_id));
    if (source.is_file) return fail(ErrorKind::InvalidFolder);
    return source;
}

}  // namespace vantarel::storage
