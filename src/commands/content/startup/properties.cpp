// The properties panels: the file or folder behind a box, behind a managed box as its stored locator
// names it, or behind an entry of a managed folder box's folder view. The measurement walks whole trees,
// so it runs on a thread of its own while the command waits for it.

#include <future>
#include <optional>
#include <string>

#include "commands/content/startup/startup_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "managed_fs/managed_entry_properties.hpp"
#include "managed_fs/managed_paths.hpp"
#include "records/enums.hpp"
#include "storage/boxes/boxes.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/managed_box_target.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using records::EntryPropertiesDto;

constexpr std::string_view kExternalLocation = "External source";

// Runs the measurement off the command's thread; one that ends without a result (it threw, or no
// thread could be started) makes the source count as unavailable.
template <class Measure>
Result<EntryPropertiesDto> measured_apart(Measure measure) {
    try {
        return std::async(std::launch::async, std::move(measure)).get();
    } catch (...) {
        return fail(ErrorKind::SourceUnavailable);
    }
}

Result<EntryPropertiesDto> source_box_properties(const storage::LocalState& state, const std::string& box_id) {
    const storage::BoxSourceColumns columns = VANTAREL_TRY(storage::load_box_source_columns(*state.database, box_id));
    // The source check runs (and records the availability) before anything else is decided.
    storage::CheckedSource source = VANTAREL_TRY(storage::resolve_box_source(state, box_id));
    if (columns.managed) {
        if (!state.managed_root) return fail(ErrorKind::ManagedRootRequired);
        return measured_apart([root = *state.managed_root, source] {
            return managed_fs::managed_entry_properties(root, source.path, source.is_file);
        });
    }
    return measured_apart([source] {
        return managed_fs::collect_entry_properties(source.path, source.is_file, kExternalLocation, false,
                                                    managed_fs::TreeWalk::Lenient);
    });
}

// Measures the stored path unchanged: no source check, so no availability is recorded.
Result<EntryPropertiesDto> managed_box_properties(const storage::LocalState& state, const std::string& box_id) {
    const storage::BoxSourceColumns columns = VANTAREL_TRY(storage::load_box_source_columns(*state.database, box_id));
    if (!columns.managed) return fail(ErrorKind::ReadOnlySource);
    if (columns.source_kind != "directory" && columns.source_kind != "file") return fail(ErrorKind::CorruptData);
    fs::path path = VANTAREL_TRY(storage::decode_native_locator(columns.platform, columns.locator));
    if (!state.managed_root) return fail(ErrorKind::ManagedRootRequired);
    return measured_apart(
        [root = *state.managed_root, path = std::move(path), is_file = columns.source_kind == "file"] {
            return managed_fs::managed_entry_properties(root, path, is_file);
        });
}

Result<EntryPropertiesDto> managed_entry_properties(const storage::LocalState& state,
                                                    managed_fs::FolderEntryRegistry& folder_entries,
                                                    const std::string& box_id, const std::string& entry_id,
                                                    records::ManagedEntryKind kind) {
    const use_cases::ManagedBoxTarget target = VANTAREL_TRY(use_cases::load_managed_box_target(state, box_id));
    const bool is_file = kind == records::ManagedEntryKind::File;
    const managed_fs::FolderEntry entry = VANTAREL_TRY(managed_fs::resolve_folder_entry(
        folder_entries, box_id, entry_id,
        is_file ? managed_fs::FolderEntryKind::File : managed_fs::FolderEntryKind::Directory));
    fs::path canonical = VANTAREL_TRY(managed_fs::resolve_managed_path(target.managed_root, entry.path, true));
    return measured_apart([root = target.managed_root, canonical = std::move(canonical), is_file] {
        return managed_fs::managed_entry_properties(root, canonical, is_file);
    });
}

}  // namespace

Outcome get_source_box_properties_arm(CommandCall& call, std::string box_id) {
    return dispatch::answer(source_box_properties(*call.local_access->state, box_id));
}

Outcome get_managed_box_properties_arm(CommandCall& call, std::string box_id) {
    return dispatch::answer(managed_box_properties(*call.local_access->state, box_id));
}

Outcome get_managed_entry_properties_arm(CommandCall& call, std::string box_id, std::string entry_id,
                                         records::ManagedEntryKind kind) {
    return dispatch::answer(managed_entry_properties(
        *call.local_access->state, *call.local_access->folder_views->entries, box_id, entry_id, kind));
}

}  // namespace vantarel::commands
