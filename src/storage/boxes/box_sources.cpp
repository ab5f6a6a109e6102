#include "storage/boxes/boxes.hpp"

#include <map>

#include "json/describe.hpp"
#include "platform/file_identity.hpp"
#include "platform/source_probe.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<std::optional<StoredSource>> stored_source_of_box(Connection& c, std::string_view box_id) {
    auto row = VANTAREL_TRY(read_box_source(c, box_id));
    if (!row) return std::optional<StoredSource>();
    return std::optional<StoredSource>(StoredSource{
        std::move(row->source_id), std::move(row->room_id), std::move(row->platform), std::move(row->locator),
        std::move(row->identity_kind), std::move(row->identity_value), std::move(row->source_kind)});
}

Result<std::optional<StoredSource>> load_stored_source(DatabasePool& pool, StoredSourceKey key, std::string_view id) {
    // The box's world comes along when the key is a box.
    if (key == StoredSourceKey::Box)
        return run_on_pool(pool, [&](Connection& c) { return stored_source_of_box(c, id); });
    return run_on_pool(pool, [&](Connection& c) { return read_stored_source(c, id); });
}

namespace {

// A probe's outcome as `folder_sources` records it.
struct ProbedStatus {
    std::string source_id;
    records::SourceStatus status = records::SourceStatus::Missing;
    bool seen = false;
};

// The disk check of one stored source; `probed` is set once the disk was asked.
Result<CheckedSource> check_stored_source(const StoredSource& row, std::optional<ProbedStatus>& probed) {
    if (row.source_kind != "directory" && row.source_kind != "file") return fail(ErrorKind::CorruptData);
    const bool is_file = row.source_kind == "file";
    auto path = VANTAREL_TRY(decode_native_locator(row.platform, row.locator));

    platform::SourceProbeRequest request{row.source_id, !is_file,          row.platform,
                                         row.locator,   row.identity_kind, row.identity_value};
    const platform::SourceProbeResult result = platform::probe_source_status(request);
    probed = ProbedStatus{row.source_id, result.status, result.check == platform::SourceCheck::Same};
    switch (result.check) {
    case platform::SourceCheck::Same: return CheckedSource{row.source_id, std::move(path), is_file};
    case platform::SourceCheck::Gone: return fail(ErrorKind::SourceMissing);
    case platform::SourceCheck::Changed: return fail(ErrorKind::SourceChanged);
    case platform::SourceCheck::PermissionDenied: return fail(ErrorKind::PermissionDenied);
    case platform::SourceCheck::Unavailable: break;
    }
    return fail(ErrorKind::SourceUnavailable);
}

Result<void> record_status(Connection& c, const ProbedStatus& probed, std::int64_t now) {
    return record_source_status(c, probed.source_id, json::wire_name(probed.status),
                                probed.seen ? std::optional<std::int64_t>(now) : std::nullopt);
}

// The same failure again for another answer: a database failure with its cause, any other by its kind.
CoreError copy_of(const CoreError& error) {
    if (const SqlFailure* failure = error.sql_failure()) return CoreError::database(*failure);
    return CoreError(error.kind());
}

Result<CheckedSource> copy_of(const Result<CheckedSource>& answer) {
    if (answer) return *answer;
    return Unexpected(copy_of(answer.error()));
}

}  // namespace

std::vector<Result<CheckedSource>> refresh_stored_sources(const LocalState& state,
                                                          const std::vector<StoredSource>& rows) {
    std::map<std::string, std::size_t, std::less<>> first_of;
    std::vector<Result<CheckedSource>> answers;
    std::vector<ProbedStatus> outcomes;
    answers.reserve(rows.size());
    for (const StoredSource& row : rows) {
        if (auto [at, fresh] = first_of.try_emplace(row.source_id, answers.size()); !fresh) {
            Result<CheckedSource> same = copy_of(answers[at->second]);
            answers.push_back(std::move(same));
            continue;
        }
        std::optional<ProbedStatus> probed;
        answers.push_back(check_stored_source(row, probed));
        if (probed) outcomes.push_back(std::move(*probed));
    }
    if (outcomes.empty()) return answers;
    // One transaction for every outcome, and no flush of its own: a status is a probe's outcome that the
    // next resolution records again, so it may wait for the database's next flush (where a flush per
    // record was the largest cost of a view that checks a few sources).
    const std::int64_t now = now_unix_millis();
    auto recorded = run_in_transaction_flushed_later(*state.database, [&](Connection& c) -> Result<void> {
        for (const ProbedStatus& probed : outcomes) VANTAREL_TRY(record_status(c, probed, now));
        return {};
    });
    if (recorded) return answers;
    // On a full disk the answers stand: the statuses are recorded at a later resolution.
    if (recorded.error().is_storage_full()) {
        note_recording_skipped_disk_full();
        return answers;
    }
    for (auto& answer : answers) answer = Unexpected(copy_of(recorded.error()));
    return answers;
}

Result<CheckedSource> refresh_source_status(const LocalState& state, std::string_view source_id) {
    auto row = VANTAREL_TRY(load_stored_source(*state.database, StoredSourceKey::Source, source_id));
    if (!row) return fail(ErrorKind::NotFound);
    return std::move(refresh_stored_sources(state, {std::move(*row)}).front());
}

Result<CheckedSource> resolve_box_source(const LocalState& state, std::string_view box_id) {
    auto row = VANTAREL_TRY(load_stored_source(*state.database, StoredSourceKey::Box, box_id));
    if (!row) return fail(ErrorKind::NotFound);
    return std::move(refresh_stored_sources(state, {std::move(*row)}).front());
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
