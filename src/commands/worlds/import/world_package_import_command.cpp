// The world-package import. The file dialog is answered first; then, under the undoable change "Import
// world" (which holds the write gate) the package is read and validated, the workspace's
// synchronisation locks keep every scan and synchronisation run out while the included content is
// published and the world is written, and the world switch shows it. What is left of a failed import
// on disk is removed, or named by a record that the next start-up finishes.
//
// The undo entry: an import that published no folder can be undone; one that brought files into the
// workspace cannot (undoing it would leave its folder behind), so the slot is emptied.

#include "commands/worlds/import/world_package_import_command.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "commands/worlds/switching/new_world_take_back.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "package/import_staging.hpp"
#include "package/package_database_import.hpp"
#include "package/package_notes.hpp"
#include "package/package_reader.hpp"
#include "platform/dialogs.hpp"
#include "records/commands/world_state.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/managed_sync/managed_sync_runtime.hpp"
#include "storage/package_import/world_package_database.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/worlds/new_world_discard.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kImportLabel = "Import world";
constexpr std::string_view kDialogTitle = "Import a Vantarel world package or standalone world.json";
constexpr std::string_view kStandaloneNote =
    "This world was imported directly from standalone world.json without ZIP processing.";

bool has_included_source(const records::world::WorldBlueprint& world) {
    for (const auto& source : world.sources)
        if (source.availability == records::world::SourceAvailability::Included) return true;
    return false;
}

// What taking the new world back restores: the active world, the managed root's home, and which sources
// existed before.
Result<storage::NewWorldDiscard> note_discard(const storage::LocalState& state) {
    storage::DatabasePool& pool = *state.database;
    storage::NewWorldDiscard discard;
    discard.previous_active_world_id = VANTAREL_TRY(storage::resolve_active_room_id(pool));
    if (state.managed_root) discard.previous_managed_sync = VANTAREL_TRY(storage::load_managed_sync_config(pool));
    return discard;
}

class PackageImport {
public:
    PackageImport(const storage::LocalState& state, fs::path path, const worlds::SwitchObjects& objects)
        : state_(state), pool_(*state.database), path_(std::move(path)), objects_(objects) {
        if (state.workspace_layout)
            label_ = managed_fs::PortableImportLabel{state.workspace_layout->metadata_root,
                                                     state.workspace_layout->device_id};
    }

    Result<records::PackageImportResultDto> run() {
        // Reading and checking the package touches nothing of ours: no other change waits for it.
        const package::LoadedWorldPackage package = VANTAREL_TRY(package::load_and_validate_world_package(path_));
        auto change = VANTAREL_TRY(storage::begin_undoable_change(state_.write_gate, pool_, kImportLabel));
        const auto correlation = util::Uuid::new_v4();
        if (!correlation) return fail(ErrorKind::Crypto);
        correlation_ = correlation->to_string();
        storage::NewWorldDiscard discard = VANTAREL_TRY(note_discard(state_));
        const auto sources_before = VANTAREL_TRY(storage::folder_source_ids(pool_));
        platform::SpaceReserve room = VANTAREL_TRY(worlds::hold_take_back_room(pool_));

        std::unique_lock managed(*state_.managed_root_lock);
        std::unique_lock portable(*state_.portable_sync_lock);
        if (has_included_source(package.manifest.world)) {
            if (!state_.managed_root) return fail(ErrorKind::ManagedRootRequired);
            folders_ = managed_fs::import_folders_for(*state_.managed_root, label_);
            folder_ = VANTAREL_TRY(package::import_world_package_files(path_, package, *folders_, correlation_));
            // The program's own folder: the scan that first sees it keeps an undo made meanwhile.
            storage::note_own_disk_changes(state_, {*folder_});
        }
        // A failure here leaves the folder to the next start-up, through its record.
        const std::int64_t worlds_before = VANTAREL_TRY(storage::count_worlds(pool_));

        package::DatabaseImportPlace place{state_.managed_root, folder_, std::nullopt};
        if (state_.workspace_layout) place.portable_workspace_id = state_.workspace_layout->workspace_id;
        auto imported = package::import_world_package_database(pool_, package, place, correlation_);
        if (!imported) {
            // A commit that failed may still have stored the world: its folder then stays.
            const auto worlds_after = storage::count_worlds(pool_);
            if (worlds_after && *worlds_after <= worlds_before) discard_folder();
            return Unexpected(std::move(imported).error());
        }
        discard.world_id = *imported;

        records::PackageImportResultDto result;
        result.warnings = package::describe_import_omissions(package.manifest);
        if (package.standalone) result.warnings.emplace_back(kStandaloneNote);
        result.source_count = package.manifest.world.sources.size();
        result.file_count = package.content_file_count;
        result.directory_count = package.directory_count;
        result.content_bytes = package.content_byte_count;

        bool taken_back = false;
        const auto take_back = [&]() -> Result<void> {
            room.release();
            discard.registered_source_ids = VANTAREL_TRY(storage::folder_sources_added_since(pool_, sources_before));
            VANTAREL_TRY(storage::discard_new_world(pool_, discard));
            taken_back = true;
            discard_folder();
            return {};
        };
        auto shown = worlds::switch_world(state_, discard.world_id, objects_, std::nullopt, take_back);
        portable.unlock();
        managed.unlock();
        if (!shown) {
            // A world that could not be taken back stays; the undo entry before it would now remove it.
            if (!taken_back) std::move(change).discard_undo_history();
            return Unexpected(std::move(shown).error());
        }
        if (folder_) {
            // The world exists and is shown: its folder needs no record any more.
            package::finish_import_publication(*folders_, correlation_);
            std::move(change).commit_irreversible_change();
        } else {
            std::move(change).commit();
        }
        result.bootstrap = std::move(shown->bootstrap);
        result.workspace_session = std::move(shown->workspace_session);
        return result;
    }

private:
    void discard_folder() {
        if (folder_)
            (void)managed_fs::discard_unimported_world_folder(*folder_, state_.managed_root, label_, correlation_);
    }

    const storage::LocalState& state_;
    storage::DatabasePool& pool_;
    fs::path path_;
    const worlds::SwitchObjects& objects_;
    std::optional<managed_fs::PortableImportLabel> label_;
    std::string correlation_;
    std::optional<managed_fs::ImportFolders> folders_;
    std::optional<fs::path> folder_;
};

}  // namespace

dispatch::Outcome choose_and_import_world_package(dispatch::CommandCall& call) {
    platform::PickerDialog dialog;
    dialog.title = std::string(kDialogTitle);
    dialog.filters = {platform::FileFilter{"Vantarel world", {"vantarel", "json"}}};
    auto chosen = call.states().app->dialogs->pick_file(dialog);
    if (!chosen) return dispatch::refusal(std::move(chosen).error());
    if (!*chosen) return std::string(dispatch::kNoResult);
    const auto path = platform::chosen_local_path(**chosen);
    if (!path)
        return dispatch::answer(Result<void>(
            Unexpected(CoreError(StorageIoError::for_path("import", "resolve_native_selection", "selected package",
                                                          "selected.vantarel", IoError::from_errno(EINVAL))))));
    const worlds::SwitchObjects objects = worlds::SwitchObjects::of(call);
    return dispatch::answer(PackageImport(*call.local_access->state, *path, objects).run());
}

}  // namespace vantarel::commands
