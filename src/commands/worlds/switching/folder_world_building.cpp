// Building a world from a chosen folder. The folder dialog is answered before the write gate is taken;
// then, under one undoable change, the folder is scanned, planned, scanned again and compared (any
// difference means it changed meanwhile), stored in one transaction and shown through the world switch.
// A stored world whose activation fails is removed again in one compensating transaction.

#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "commands/worlds/switching/new_world_take_back.hpp"
#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "managed_fs/world_local_scan.hpp"
#include "planning/folder_scan.hpp"
#include "planning/folder_world.hpp"
#include "planning/folder_world_store.hpp"
#include "platform/dialogs.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBuildWorldLabel = "Build world from folder";

// The folder is the workspace folder itself when both resolve to the same final path; a folder that
// cannot be resolved here is not.
bool is_workspace_folder(const storage::LocalState& state, const fs::path& folder) {
    if (!state.managed_root) return false;
    std::error_code error;
    const fs::path resolved = fs::canonical(folder, error);
    return !error && resolved == *state.managed_root;
}

// One scan on a thread of its own, waited for; a scan that ends without a result is InvalidFolder.
Result<planning::ScannedFolderTree> scan_once(const fs::path& folder, bool workspace_folder) {
    auto job = std::async(std::launch::async, [path = folder.string(), workspace_folder] {
        return planning::scan_folder_tree(path, workspace_folder);
    });
    try {
        return job.get();
    } catch (const std::exception&) {
        return fail(ErrorKind::InvalidFolder);
    }
}

Result<planning::ScannedFolderTree> scan_and_merge(const storage::LocalState& state, const fs::path& folder,
                                                   bool workspace_folder) {
    planning::ScannedFolderTree tree = VANTAREL_TRY(scan_once(folder, workspace_folder));
    VANTAREL_TRY(planning::load_managed_top_level_sources(state, folder.string(), tree));
    return tree;
}

Result<records::FolderWorldResultDto> build_folder_world(const storage::LocalState& state, const fs::path& folder,
                                                         const worlds::SwitchObjects& objects,
                                                         storage::UndoGuard change) {
    storage::DatabasePool& pool = *state.database;
    // A world's own device-local content folder never becomes another world.
    if (state.managed_root) {
        if (VANTAREL_TRY(managed_fs::local_world_id_for_path(*state.managed_root, folder)))
            return fail(ErrorKind::ManagedRootMismatch);
    }
    const bool workspace_folder = is_workspace_folder(state, folder);
    const std::int64_t created_at = storage::now_unix_millis();

    const planning::ScannedFolderTree first = VANTAREL_TRY(scan_and_merge(state, folder, workspace_folder));
    const planning::PlannedFolderWorld plan = VANTAREL_TRY(planning::plan_folder_world(first, created_at));
    const planning::ScannedFolderTree second = VANTAREL_TRY(scan_and_merge(state, folder, workspace_folder));
    if (!planning::folder_scans_equal(first, second)) return fail(ErrorKind::FolderWorldChanged);

    storage::NewWorldDiscard discard;
    discard.previous_active_world_id = VANTAREL_TRY(storage::resolve_active_room_id(pool));
    if (state.managed_root) discard.previous_managed_sync = VANTAREL_TRY(storage::load_managed_sync_config(pool));
    platform::SpaceReserve room = VANTAREL_TRY(worlds::hold_take_back_room(pool));

    planning::PersistedFolderWorld persisted =
        VANTAREL_TRY(planning::persist_folder_world(state, second, plan, created_at));
    discard.world_id = persisted.world_id;
    discard.registered_source_ids = std::move(persisted.inserted_source_ids);

    records::FolderWorldResultDto result;
    result.world = VANTAREL_TRY(worlds::switch_world(state, discard.world_id, objects, std::move(change), [&] {
        room.release();
        return storage::discard_new_world(pool, discard);
    }));
    result.interior_room_count = plan.room_count;
    result.placed_object_count = plan.boxes.size();
    result.collapsed_top_level_folder_count = plan.hall_folder_count;
    result.skipped_item_count = second.skipped_entries;
    return result;
}

}  // namespace

Outcome choose_and_create_world_from_folder(CommandCall& call) {
    // No title, starting folder or filter of its own: the platform's folder picker as it comes.
    auto answer = call.states().app->dialogs->pick_folder(platform::PickerDialog{});
    if (!answer) return dispatch::refusal(std::move(answer).error());
    const auto& chosen = *answer;
    if (!chosen) return std::string(dispatch::kNoResult);
    if (chosen->empty() || !chosen->is_absolute())
        return dispatch::answer(Result<void>(fail(ErrorKind::InvalidFolder)));

    const storage::LocalState& state = *call.local_access->state;
    auto change = storage::begin_undoable_change(state.write_gate, *state.database, kBuildWorldLabel);
    if (!change) return dispatch::answer(Result<void>(Unexpected(std::move(change).error())));
    return dispatch::answer(build_folder_world(state, *chosen, worlds::SwitchObjects::of(call), std::move(*change)));
}

}  // namespace vantarel::commands
