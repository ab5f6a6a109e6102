#pragma once
// Storage transactions on the pooled connection: the retrying start used by the writers that must
// survive a briefly busy database, the commit, and the check that guards clearing a floor plan.
//
// An open StorageTransaction owns the connection; every other storage call waits until it ends. One
// dropped without commit is rolled back before the connection's next statement.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The waits before the second, third and fourth "BEGIN IMMEDIATE" on a busy or locked database.
inline constexpr std::chrono::milliseconds kBeginRetryDelays[] = {
    std::chrono::milliseconds(40), std::chrono::milliseconds(120), std::chrono::milliseconds(280)};

class StorageTransaction {
public:
    explicit StorageTransaction(Lease lease) : lease_(std::move(lease)) {}

    // Runs work(Connection&) inside the transaction and waits for its result.
    template <class F>
    auto run(F&& work) {
        return lease_.execute(std::forward<F>(work));
    }
    Lease& lease() { return lease_; }

private:
    friend Result<void> commit_storage_transaction(StorageTransaction, std::string_view, std::string_view,
                                                   std::string_view);
    friend Result<void> run_and_commit_storage_transaction(StorageTransaction, FunctionRef<bool(Connection&)>,
                                                           std::string_view, std::string_view, std::string_view);
    Lease lease_;
};

// How the retrying start waits between attempts; tests replace it to observe the delays.
using RetryWait = std::function<void(std::chrono::milliseconds)>;
void sleep_for_retry(std::chrono::milliseconds delay);

// "BEGIN IMMEDIATE", retried after 40, 120 and 280 ms while the database reports busy or locked; any
// other failure, or a fourth busy one, is StorageDatabase with the given operation and phase. The
// connection is not held while waiting.
Result<StorageTransaction> begin_storage_transaction(DatabasePool& pool, std::string_view operation,
                                                     std::string_view phase, std::string_view correlation_id,
                                                     const RetryWait& wait = sleep_for_retry);

// Commits (never retried); a failure is StorageDatabase and leaves nothing committed.
Result<void> commit_storage_transaction(StorageTransaction transaction, std::string_view operation,
                                        std::string_view phase, std::string_view correlation_id);

// Runs work(Connection&) (true when it succeeded) inside the transaction and, when it succeeded, commits in
// the same turn of the worker, which spares the caller a wait. The transaction ends either way: one whose
// work failed is rolled back as its connection is let go. Only a failed commit is the answer, as
// commit_storage_transaction's; the work's own failure is the work's to report.
Result<void> run_and_commit_storage_transaction(StorageTransaction transaction, FunctionRef<bool(Connection&)> work,
                                                std::string_view operation, std::string_view phase,
                                                std::string_view correlation_id);

struct PlanSelectionItem {
    std::string id;
    std::int64_t revision;
};

// Succeeds when `selection` names exactly the rows (id, revision) that `query` returns for the room:
// no repeated id, no row left out, no revision changed. Otherwise InvalidPlanClearSelection.
Result<void> verify_plan_clear_selection(StorageTransaction& transaction, std::string_view query,
                                         std::string_view room_id, const std::vector<PlanSelectionItem>& selection);

}  // namespace vantarel::storage
