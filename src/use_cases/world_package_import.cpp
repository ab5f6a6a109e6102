// The world-package import. The package is read and validated; then, under the undoable change "Import
// world" (which holds the write gate), the workspace's synchronisation locks keep every scan and
// synchronisation run out while the included content is published and the world is written, and the
// caller's world switch shows it. What is left of a failed import on disk is removed, or named by a
// record that the next start-up finishes.
//
// The undo entry: an import that published no folder can be undone; one that brought files into the
// workspace cannot (undoing it would leave its folder behind), so the slot is emptied.

#include "use_cases/world_package_import.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "managed_fs/import_cleanup.hpp"
#include "package/import_staging.hpp"
#include "package/package_database_import.hpp"
#include "package/package_notes.hpp"
#include "package/package_reader.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/package_import/world_package_database.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/worlds/worlds.hpp"
#include "use_cases/new_world_room.hpp"
#include "use_cases/sync_and_checkpoint.hpp"
#include "util/uuid.hpp"

namespace vantarel::use_cases {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kImportLabel = "Import world";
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
    PackageImport(const storage::LocalState& state, fs::path path, const ShowImportedWorld& show)
        : state_(state), pool_(*state.database), path_(std::move(path)), show_(show) {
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
        platform::SpaceReserve room = VANTAREL_TRY(hold_take_back_room(pool_));

        PortableSyncLocks locks(state_);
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
        auto shown = show_(discard.world_id, take_back);
        locks.release();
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
    const ShowImportedWorld& show_;
    std::optional<managed_fs::PortableImportLabel> label_;
    std::string correlation_;
    std::optional<managed_fs::ImportFolders> folders_;
    std::optional<fs::path> folder_;
};

}  // namespace

Result<records::PackageImportResultDto> import_world_package(const storage::LocalState& state,
                                                             const std::filesystem::path& package_path,
                                                             const ShowImportedWorld& show) {
    return PackageImport(state, package_path, show).run();
}

}  // namespace vantarel::use_cases
