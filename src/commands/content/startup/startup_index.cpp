// get_startup_index: the light world list the world picker shows before any world is loaded. A damaged
// world row never blocks start-up: it is listed as damaged, or left out when even its identifier is
// unreadable.

#include <optional>
#include <string>
#include <vector>

#include "commands/content/startup/startup_commands.hpp"
#include "commands/content/startup/world_reads.hpp"
#include "diagnostics/backtrace.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/command_answers.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/sync_state/sync_status_reads.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands {
namespace {

using records::StoredColumn;
using records::StoredWorldMetadata;
using Class = storage::Statement::StorageClass;

constexpr std::string_view kIndexContext = "application_start.world_index";
constexpr std::string_view kSkippedContext = "application_start.world_index_entry_skipped";
constexpr std::string_view kSkippedMessage =
    "A world entry without a readable identifier was skipped without blocking startup.";
constexpr std::string_view kReadyContext = "application_start.world_index_ready";
constexpr std::string_view kReadyMessage = "The lightweight world index is ready; no world contents were loaded.";

// A text column reads only as UTF-8 text or NULL.
StoredColumn<std::string> text_column(const storage::Statement& row, int column) {
    StoredColumn<std::string> out;
    switch (row.column_class(column)) {
    case Class::Null: return out;
    case Class::Text: {
        std::string text = row.column_text(column);
        if (util::is_valid_utf8(text)) {
            out.value = std::move(text);
            return out;
        }
        break;
    }
    default: break;
    }
    out.readable = false;
    return out;
}

// A byte column reads only as a blob or NULL.
StoredColumn<std::string> bytes_column(const storage::Statement& row, int column) {
    StoredColumn<std::string> out;
    const Class stored = row.column_class(column);
    if (stored == Class::Blob) {
        const auto bytes = row.column_blob(column);
        out.value = std::string(bytes.begin(), bytes.end());
    } else if (stored != Class::Null) {
        out.readable = false;
    }
    return out;
}

Result<std::vector<StoredWorldMetadata>> read_world_metadata(storage::DatabasePool& pool) {
    auto rows = pool.run([](storage::Connection& c) -> storage::SqlResult<std::vector<StoredWorldMetadata>> {
                        auto statement = c.prepare(
                            "SELECT id, name, password_salt, password_hash FROM rooms ORDER BY sort_order, created_at");
                        if (!statement) return Unexpected(std::move(statement).error());
                        std::vector<StoredWorldMetadata> out;
                        for (;;) {
                            auto more = statement->step();
                            if (!more) return Unexpected(std::move(more).error());
                            if (!*more) return out;
                            out.push_back(StoredWorldMetadata{text_column(*statement, 0), text_column(*statement, 1),
                                                              bytes_column(*statement, 2),
                                                              bytes_column(*statement, 3)});
                        }
                    }).get();
    if (!rows) return Unexpected(CoreError::database(std::move(rows).error()));
    return std::move(*rows);
}

void record_skipped_world() {
    if (auto log = diagnostics::process_diagnostics())
        diagnostics::record_error_entry(*log, diagnostics::kCoreOrigin, kSkippedContext, kSkippedMessage, std::nullopt,
                                        diagnostics::capture_backtrace());
}

Result<records::StartupIndexDto> build_startup_index(const storage::LocalState& state) {
    const auto start = std::chrono::steady_clock::now();
    records::StartupIndexDto index;
    auto built = [&]() -> Result<void> {
        index.last_opened_world_id = VANTAREL_TRY(startup::active_world_id(state));
        const std::vector<StoredWorldMetadata> stored = VANTAREL_TRY(read_world_metadata(*state.database));
        index.worlds.reserve(stored.size());
        for (const StoredWorldMetadata& world : stored) {
            if (auto entry = records::world_index_entry(world)) {
                index.worlds.push_back(std::move(*entry));
            } else {
                record_skipped_world();
            }
        }
        index.preferences = VANTAREL_TRY(storage::load_preferences(*state.database));
        if (state.managed_root) index.managed_sync = VANTAREL_TRY(storage::load_managed_sync_config(*state.database));
        if (state.startup_notice) index.backup_warning = *state.startup_notice;
        if (state.workspace_layout)
            index.workspace = VANTAREL_TRY(storage::read_portable_sync_status(*state.database, *state.workspace_layout));
        return {};
    }();
    if (!built) {
        diagnostics::record_error_event(kIndexContext, built.error());
        return Unexpected(std::move(built).error());
    }
    diagnostics::record_info_event(kReadyContext, kReadyMessage,
                                   "elapsed_ms=" + std::to_string(startup::elapsed_millis(start)) +
                                       "; worlds=" + std::to_string(index.worlds.size()));
    return index;
}

}  // namespace

Outcome get_startup_index_arm(CommandCall& call) { return dispatch::answer(build_startup_index(*call.local_access->state)); }

}  // namespace vantarel::commands
