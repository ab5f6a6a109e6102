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
#include "storage/sync_state/sync_state.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/app_version.hpp"

namespace vantarel::commands {
namespace {

using records::StoredWorldMetadata;

constexpr std::string_view kIndexContext = "application_start.world_index";
constexpr std::string_view kSkippedContext = "application_start.world_index_entry_skipped";
constexpr std::string_view kSkippedMessage =
    "A world entry without a readable identifier was skipped without blocking startup.";
constexpr std::string_view kReadyContext = "application_start.world_index_ready";
constexpr std::string_view kReadyMessage = "The lightweight world index is ready; no world contents were loaded.";

void record_skipped_world() {
    if (auto log = diagnostics::process_diagnostics())
        diagnostics::record_error_entry(*log, diagnostics::kCoreOrigin, kSkippedContext, kSkippedMessage, std::nullopt,
                                        diagnostics::capture_backtrace());
}

Result<records::StartupIndexDto> build_startup_index(const storage::LocalState& state) {
    const auto start = std::chrono::steady_clock::now();
    records::StartupIndexDto index;
    index.app_version = std::string(util::app_version());
    index.app_version_date = std::string(util::app_version_date());
    // The last opened world and the list it belongs to come from one state of the database.
    auto built = storage::read_in_one_snapshot(*state.database, [&]() -> Result<void> {
        // A database without any world is damage; the picker marks only a world that was opened.
        VANTAREL_TRY(startup::active_world_id(state));
        index.last_opened_world_id = VANTAREL_TRY(startup::opened_world_id(state));
        const std::vector<StoredWorldMetadata> stored = VANTAREL_TRY(storage::read_world_metadata(*state.database));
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
            index.workspace =
                VANTAREL_TRY(storage::read_portable_sync_status(*state.database, *state.workspace_layout));
        return {};
    });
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

Outcome get_startup_index_arm(CommandCall& call) {
    return dispatch::answer(build_startup_index(*call.local_access->state));
}

}  // namespace vantarel::commands
