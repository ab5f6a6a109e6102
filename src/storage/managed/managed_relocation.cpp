#include "storage/managed/managed_relocation.hpp"

#include <optional>
#include <string>
#include <vector>

#include "storage/boxes/box_sources.hpp"
#include "storage/boxes/source_registration.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "util/path_components.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct ManagedSourceRow {
    std::string id;
    std::string platform;
    std::string locator;
    std::string source_kind;
};

struct PendingUpdate {
    std::string id;
    SourceLocator locator;
};

// The row's new locator when it lies at or below `old_path`.
Result<std::optional<PendingUpdate>> rebased(const ManagedSourceRow& row, const fs::path& old_path,
                                             const fs::path& new_path) {
    if (row.source_kind != "file" && row.source_kind != "directory") return fail(ErrorKind::CorruptData);
    const fs::path path = VANTAREL_TRY(decode_native_locator(row.platform, row.locator));
    const auto below = util::components_below(path, old_path);
    if (!below) return std::optional<PendingUpdate>();
    fs::path moved = new_path;
    for (const std::string& component : *below) moved /= component;
    SourceLocator locator = VANTAREL_TRY(resolve_source_locator(moved, row.source_kind == "file"));
    return std::optional<PendingUpdate>(PendingUpdate{row.id, std::move(locator)});
}

}  // namespace

Result<void> rebase_managed_source_locators(Connection& c, const fs::path& old_path, const fs::path& new_path) {
    // Rows are checked as they are read: only the few below the old path are kept.
    std::vector<PendingUpdate> updates;
    auto select = VANTAREL_TRY(
        prepare(c, "SELECT id, platform, locator_native, source_kind FROM folder_sources WHERE managed = 1"));
    while (VANTAREL_TRY(step(select))) {
        const auto locator = select.column_blob(2);
        const ManagedSourceRow row{select.column_text(0), select.column_text(1),
                                   std::string(locator.begin(), locator.end()), select.column_text(3)};
        auto update = VANTAREL_TRY(rebased(row, old_path, new_path));
        if (update) updates.push_back(std::move(*update));
    }
    VANTAREL_TRY(sql(select.reset()));
    if (updates.empty()) return {};

    const std::int64_t now = now_unix_millis();
    auto update = VANTAREL_TRY(prepare(
        c,
        "UPDATE folder_sources SET platform = ?1, locator_native = ?2, locator_hash = ?3, display_name = ?4, "
        "identity_kind = ?5, identity_value = ?6, status = 'available', last_seen_at = ?7, revision = revision + 1, "
        "updated_at = ?7 WHERE id = ?8 AND managed = 1"));
    for (const PendingUpdate& pending : updates) {
        const SourceLocator& l = pending.locator;
        update.bind(1, l.platform).bind_blob(2, bytes_of(l.native_locator)).bind_blob(3, l.locator_hash);
        update.bind(4, l.display_name);
        if (l.identity_kind.empty()) {
            update.bind_null(5).bind_null(6);
        } else {
            update.bind(5, l.identity_kind).bind_blob(6, bytes_of(l.identity_value));
        }
        update.bind(7, now).bind(8, pending.id);
        VANTAREL_TRY(run(update));
        VANTAREL_TRY(sql(update.reset()));
    }
    return {};
}

Result<void> relocate_managed_sources(const LocalState& state, const fs::path& old_path, const fs::path& new_path) {
    return run_in_immediate_transaction(*state.database, [&](Connection& c) -> Result<void> {
        return rebase_managed_source_locators(c, old_path, new_path);
    });
}

}  // namespace vantarel::storage
