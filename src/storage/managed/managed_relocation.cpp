/*
 * Rewrites the stored locators of managed sources after a folder or file has changed its path.
 * Each row visited goes through rebased, which yields a new locator or nothing, and the results
 * are held in memory until the visit has ended; then the rows are written one by one with a shared
 * timestamp. No row is changed while the rows are still being read.
 */
#include "storage/managed/managed.hpp"

#include <optional>
#include <string>
#include <vector>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/registration/source_registration.hpp"
#include "util/path_components.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

using ManagedSourceRow = StoredSourcePlace;

struct PendingUpdate {
    std::string id;
    SourceLocator locator;
};

// The row's new locator when it lies at or below `old_path`.
Result<std::optional<PendingUpdate>> rebased(const ManagedSourceRow& row, const fs::path& old_path,
                                             const fs::path& new_path) {
    if (row.source_kind != "file" && row.source_kind != "directory") return fail(ErrorKind::CorruptData);
    const fs::path path = VANTAREL_TRY(decode_native_locator(row.platform, row.native_locator));
    const auto below = util::components_below(path, old_path);
    if (!below) return std::optional<PendingUpdate>();
    // With old path /m/A and new path /m/B, a row at /m/A/x/y has the components x and y and
    // becomes /m/B/x/y. For the row at /m/A itself the loop adds nothing, which leaves /m/B.
    fs::path moved = new_path;
    for (const std::string& component : *below) moved /= component;
    // This resolves the new place, so the item must already have been moved on disk when the
    // rebase is called.
    SourceLocator locator = VANTAREL_TRY(resolve_source_locator(moved, row.source_kind == "file"));
    return std::optional<PendingUpdate>(PendingUpdate{row.id, std::move(locator)});
}

}  // namespace

Result<void> rebase_managed_source_locators(Connection& c, const fs::path& old_path, const fs::path& new_path) {
    // Rows are checked as they are read: only the few below the old path are kept.
    std::vector<PendingUpdate> updates;
    VANTAREL_TRY(visit_managed_source_places(c, [&](const StoredSourcePlace& row) -> Result<void> {
        auto update = VANTAREL_TRY(rebased(row, old_path, new_path));
        if (update) updates.push_back(std::move(*update));
        return {};
    }));
    if (updates.empty()) return {};

    const std::int64_t now = now_unix_millis();
    for (const PendingUpdate& pending : updates) {
        SourceRowChange change = source_found_at(pending.id, pending.locator, now);
        change.only_if_managed = true;
        VANTAREL_TRY(change_source_row(c, change));
    }
    return {};
}

Result<void> relocate_managed_sources(const LocalState& state, const fs::path& old_path, const fs::path& new_path) {
    return run_in_immediate_transaction(*state.database, [&](Connection& c) -> Result<void> {
        return rebase_managed_source_locators(c, old_path, new_path);
    });
}

}  // namespace vantarel::storage
