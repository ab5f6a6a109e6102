// Session data is device-local: none of these commands takes the write gate or leaves an undo step. Each
// change is mirrored into this device's session snapshot afterwards; a failed mirror leaves the change.

#include "commands/session/items/workspace_item_commands.hpp"

#include <optional>
#include <string>
#include <utility>

#include "dispatch/command_answers.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "native/folder_entries.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "records/commands/workspace_session.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/workspace_session/workspace_session.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/session_publication.hpp"

namespace vantarel::commands {
namespace {

const storage::LocalState& local_state(const CommandCall& call) { return *call.local_access->state; }

// The reference an opened document is stored under: an existing reference of the box, or a folder
// entry of the box turned into one. A reference made here stays even when the opening fails later.
Result<std::optional<std::string>> resolved_reference(const storage::LocalState& state,
                                                      managed_fs::FolderEntryRegistry& folder_entries,
                                                      const records::WorkspaceItemCreateInput& input) {
    if (!input.source_ref) return std::optional<std::string>();
    if (auto known =
            VANTAREL_TRY(storage::find_workspace_source_ref(*state.database, *input.source_ref, input.object_id)))
        return known;
    auto folder = VANTAREL_TRY(storage::resolve_box_folder_source(state, input.object_id));
    auto entry =
        VANTAREL_TRY(native::resolve_box_entry_location(state, folder_entries, input.object_id, *input.source_ref));
    return std::optional<std::string>(
        VANTAREL_TRY(storage::workspace_source_ref_for_file(*state.database, input.object_id, folder.path, entry)));
}

Result<records::WorkspaceItemDto> create(const storage::LocalState& state,
                                         managed_fs::FolderEntryRegistry& folder_entries,
                                         const records::WorkspaceItemCreateInput& input) {
    VANTAREL_TRY(storage::check_new_workspace_item(state, input));
    const auto reference = VANTAREL_TRY(resolved_reference(state, folder_entries, input));
    return storage::create_workspace_item(state, input, reference);
}

// The changed item's answer, after its world's snapshot was refreshed.
Outcome published(const storage::LocalState& state, Result<records::WorkspaceItemDto> changed,
                  std::string_view context) {
    if (changed) use_cases::publish_workspace_session_or_log(state, changed->world_id, context);
    return dispatch::answer(std::move(changed));
}

}  // namespace

Outcome load_workspace_session(CommandCall& call, std::string world_id) {
    return dispatch::answer(storage::load_workspace_session_view(local_state(call), world_id));
}

Outcome create_workspace_item(CommandCall& call, records::WorkspaceItemCreateInput input) {
    return published(local_state(call), create(local_state(call), *call.local_access->folder_views->entries, input),
                     "workspace_session.portable_publish_after_create");
}

Outcome update_workspace_item(CommandCall& call, records::WorkspaceItemUpdateInput input) {
    return published(local_state(call), storage::update_workspace_item(local_state(call), input),
                     "workspace_session.portable_publish_after_update");
}

Outcome update_workspace_transform(CommandCall& call, records::WorkspaceTransformUpdateInput input) {
    return published(local_state(call), storage::update_workspace_transform(local_state(call), input),
                     "workspace_session.portable_publish_after_transform");
}

Outcome focus_workspace_item(CommandCall& call, std::string world_id, std::optional<std::string> item_id) {
    auto focused = storage::focus_workspace_item(local_state(call), world_id, item_id);
    if (focused)
        use_cases::publish_workspace_session_or_log(local_state(call), world_id,
                                                    "workspace_session.portable_publish_after_focus");
    return dispatch::answer(std::move(focused));
}

Outcome close_workspace_item(CommandCall& call, std::string item_id, std::int64_t revision) {
    auto closed = storage::close_workspace_item(local_state(call), item_id, revision);
    if (!closed) return dispatch::answer(Result<void>(Unexpected(std::move(closed).error())));
    use_cases::publish_workspace_session_or_log(local_state(call), closed->world_id,
                                                "workspace_session.portable_publish_after_close");
    // Only after the commit: a close that failed leaves the terminal or program running.
    if (closed->kind == records::WorkspaceItemKind::Terminal && call.states().terminals)
        call.states().terminals->stop_poster_sessions(closed->object_id);
    if (closed->kind == records::WorkspaceItemKind::NativeApp && call.states().native_app_portals)
        call.states().native_app_portals->close_poster_sessions(closed->object_id);
    // The box's folder view is gone, and with it what its pages handed out.
    if (closed->kind == records::WorkspaceItemKind::ExpandedFolder)
        managed_fs::forget_folder_entries_of_box(*call.local_access->folder_views->entries, closed->object_id);
    return std::string(dispatch::kNoResult);
}

Outcome set_max_open_workspace_items(CommandCall& call, std::int32_t cap) {
    return dispatch::answer(storage::set_max_open_workspace_items(local_state(call), cap));
}

}  // namespace vantarel::commands
