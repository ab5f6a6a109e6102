/*
 * Opens a write transaction on a leased connection, ends it with a commit, and checks within it
 * that a plan selection still matches the stored rows. The StorageTransaction carries the lease
 * from the begin to the commit, which takes it by value, so the caller hands it over and the
 * connection goes back whatever the outcome. The selection check only borrows the transaction and
 * leaves it open, so it has to run before the commit. Failed begins and commits are reported with
 * the operation, phase and correlation id given.
 */
#include "storage/database/database.hpp"

#include <thread>
#include <unordered_map>

namespace vantarel::storage {
namespace {

CoreError storage_database(std::string_view operation, std::string_view phase, SqlFailure failure,
                           std::string_view correlation_id) {
    return CoreError(
        StorageDatabaseError::from_sql_error(operation, phase, std::move(failure), std::string(correlation_id)));
}

}  // namespace

void sleep_for_retry(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

Result<StorageTransaction> begin_storage_transaction(DatabasePool& pool, std::string_view operation,
                                                     std::string_view phase, std::string_view correlation_id,
                                                     const RetryWait& wait) {
    for (std::size_t attempt = 0;; ++attempt) {
        // The BEGIN runs as the connection is handed out; a failed one has let the connection go again,
        // so other callers are not held up by the back-off.
        auto lease = pool.acquire_running([](Connection& c) { return c.execute_kept("BEGIN IMMEDIATE"); });
        if (lease) return StorageTransaction(std::move(*lease));
        SqlFailure failure = std::move(lease).error();
        const bool busy = failure.is_engine_error() && is_retryable_sqlite_code(failure.result_code());
        // Testing the count before indexing keeps the delay lookup in range: with n delays there
        // are at most n + 1 begins, and the last busy failure is returned without another wait. A
        // failure that is not retryable returns at once.
        if (!busy || attempt >= std::size(kBeginRetryDelays))
            return Unexpected(storage_database(operation, phase, std::move(failure), correlation_id));
        wait(kBeginRetryDelays[attempt]);
    }
}

Result<void> commit_storage_transaction(StorageTransaction transaction, std::string_view operation,
                                        std::string_view phase, std::string_view correlation_id) {
    auto committed = transaction.lease_.execute([](Connection& c) { return c.execute_kept("COMMIT"); });
    // Released either way; a transaction still open after a failed COMMIT is rolled back on release.
    transaction.lease_.release();
    if (!committed) return Unexpected(storage_database(operation, phase, std::move(committed).error(), correlation_id));
    return {};
}

Result<void> run_and_commit_storage_transaction(StorageTransaction transaction, FunctionRef<bool(Connection&)> work,
                                                std::string_view operation, std::string_view phase,
                                                std::string_view correlation_id) {
    auto committed = transaction.lease_.execute([&](Connection& c) -> SqlResult<void> {
        // False from the work skips the COMMIT yet still gives success here, and the release below
        // rolls the open transaction back. The caller must therefore keep the work's own answer,
        // as run_in_and_commit does.
        if (!work(c)) return {};
        return c.execute_kept("COMMIT");
    });
    transaction.lease_.release();
    if (!committed) return Unexpected(storage_database(operation, phase, std::move(committed).error(), correlation_id));
    return {};
}

Result<void> verify_plan_clear_selection(StorageTransaction& transaction, std::string_view query,
                                         std::string_view room_id, const std::vector<PlanSelectionItem>& selection) {
    // The keys view the ids inside `selection`, which outlives the map.
    std::unordered_map<std::string_view, std::int64_t> wanted;
    for (const auto& item : selection) wanted.emplace(item.id, item.revision);
    // emplace ignores an id already present, so a repeated id leaves the map smaller than the
    // list: a, b, a gives 2 against 3 and is refused before any query runs.
    if (wanted.size() != selection.size()) return Unexpected(CoreError(ErrorKind::InvalidPlanClearSelection));

    using Rows = std::vector<std::pair<std::string, std::int64_t>>;
    auto rows =
        transaction.run([sql = std::string(query), room = std::string(room_id)](Connection& c) -> SqlResult<Rows> {
            auto statement = c.prepare(sql);
            if (!statement) return Unexpected(std::move(statement).error());
            statement->bind(1, room);
            Rows out;
            for (;;) {
                auto row = statement->step();
                if (!row) return Unexpected(std::move(row).error());
                if (!*row) return out;
                out.emplace_back(statement->column_text(0), statement->column_int64(1));
            }
        });
    if (!rows) return Unexpected(CoreError::database(std::move(rows).error()));
    // An empty selection passes only when the query also gives no rows.
    if (rows->size() != selection.size()) return Unexpected(CoreError(ErrorKind::InvalidPlanClearSelection));
    for (const auto& [id, revision] : *rows) {
        // Selected a at 3 and b at 5, stored a at 3 and b at 6: the counts agree, but b's revision
        // differs and the whole selection is refused.
        const auto found = wanted.find(id);
        if (found == wanted.end() || found->second != revision)
            return Unexpected(CoreError(ErrorKind::InvalidPlanClearSelection));
    }
    return {};
}

}  // namespace vantarel::storage
