// Creating a folder or an empty file at the top of the workspace folder and placing a box for it on the
// cell the user picked. The box stands on exactly that cell or the new item is taken away again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_paths.hpp"
#include "records/commands/box_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCreateFolderBoxLabel = "Create managed folder object";
constexpr std::string_view kCreateFileBoxLabel = "Create managed file object";

struct BoxRequest {
    std::optional<std::string> name;  // none: the next numbered name
    std::string room_id;
    storage::GridCell cell;
};

Result<fs::path> create_top_level_item(const fs::path& root, const BoxRequest& request, bool is_file) {
    if (request.name) VANTAREL_TRY(managed_fs::validate_new_managed_name(*request.name));
    if (is_file) {
        if (request.name) return managed_fs::create_managed_file_on_disk(root, root, *request.name, {});
        return managed_fs::create_numbered_managed_file(root, root, "NewFile", "md");
    }
    if (request.name) return managed_fs::create_managed_folder_on_disk(root, root, *request.name);
    return managed_fs::create_numbered_managed_folder(root, root, "NewFolder");
}

Result<ManagedOutcome<records::BoxDto>> create_item_with_box(const storage::LocalState& s, const BoxRequest& request,
                                                             records::SourceKind kind) {
    if (!s.managed_root) return fail(ErrorKind::ReadOnlySource);
    const fs::path& root = *s.managed_root;
    VANTAREL_TRY(managed_fs::resolve_managed_path(root, root, true));
    const bool is_file = kind == records::SourceKind::File;
    const fs::path made = VANTAREL_TRY(create_top_level_item(root, request, is_file));

    const storage::SourceRegistration registration{made, request.room_id, kind, true, request.cell, std::nullopt};
    auto registered =
        storage::register_folder_source(s.managed_root, *s.database, registration, portable_workspace_id(s));
    if (!registered) {
        auto removed = is_file ? managed_fs::rollback_created_managed_file(root, made)
                               : managed_fs::rollback_created_managed_folder(root, made);
        if (!removed) return Unexpected(std::move(removed).error());
        return Unexpected(std::move(registered).error());
    }

    // From here the item, its source and its box exist: a failure keeps them and leaves nothing undoable.
    auto record = storage::load_managed_box_source(s, registered->box_id);
    if (!record) return history_discarded<records::BoxDto>(std::move(record).error());
    auto box = storage::run_in_deferred_transaction(
        *s.database, [&](storage::Connection& c) { return storage::read_box(c, registered->box_id); });
    if (!box) return history_discarded<records::BoxDto>(std::move(box).error());
    return committed(std::move(*box), std::move(*record));
}

Outcome create_managed_box(CommandCall& call, std::string_view label, records::SourceKind kind,
                           const BoxRequest& request) {
    return dispatch::answer(run_managed_change(*call.local_access->state, label, [&](const storage::LocalState& s) {
        return create_item_with_box(s, request, kind);
    }));
}

}  // namespace

Outcome create_managed_folder_box_arm(CommandCall& call, std::optional<std::string> name, std::string room_id,
                                      std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z) {
    return create_managed_box(call, kCreateFolderBoxLabel, records::SourceKind::Directory,
                              BoxRequest{std::move(name), std::move(room_id), {grid_x, grid_y, grid_z}});
}
Outcome create_managed_file_box_arm(CommandCall& call, std::optional<std::string> name, std::string room_id,
                                    std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z) {
    return create_managed_box(call, kCreateFileBoxLabel, records::SourceKind::File,
                              BoxRequest{std::move(name), std::move(room_id), {grid_x, grid_y, grid_z}});
}

}  // namespace vantarel::commands
