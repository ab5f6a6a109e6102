#include "commands/managed/box_new_items.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "commands/managed/managed_command.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "records/commands/box_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

struct ChosenPath {
    fs::path path;
    records::SourceKind kind = records::SourceKind::Directory;
};

// The chosen box's cell, where the search for the new box's cell starts.
Result<storage::GridCell> cell_of(const storage::BoxSourceRow& row) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (row.grid_x < lowest || row.grid_x > highest || row.grid_z < lowest || row.grid_z > highest)
        return fail(ErrorKind::CorruptData);
    return storage::GridCell{static_cast<std::int32_t>(row.grid_x), 0, static_cast<std::int32_t>(row.grid_z)};
}

Result<ChosenPath> find_chosen_item(const storage::LocalState& s, const storage::BoxSourceRow& row,
                                    const NewItemRules& rules) {
    if (rules.chosen == ChosenItem::StoredLocator) {
        if (row.source_kind != "directory" && row.source_kind != "file") return fail(ErrorKind::CorruptData);
        const auto kind = row.source_kind == "file" ? records::SourceKind::File : records::SourceKind::Directory;
        return ChosenPath{VANTAREL_TRY(storage::decode_native_locator(row.platform, row.locator)), kind};
    }
    storage::CheckedSource checked = VANTAREL_TRY(storage::resolve_box_source(s, row.box_id));
    const auto kind = checked.is_file ? records::SourceKind::File : records::SourceKind::Directory;
    if (rules.required_kind && kind != *rules.required_kind) return fail(rules.wrong_kind);
    return ChosenPath{std::move(checked.path), kind};
}

Result<ManagedOutcome<records::BoxDto>> place_new_item(const dispatch::StateRegistry& states,
                                                       const storage::LocalState& s, const std::string& box_id,
                                                       std::int64_t revision, const NewItemRules& rules) {
    auto row = VANTAREL_TRY(
        storage::run_on_pool(*s.database, [&](storage::Connection& c) { return storage::read_box_source(c, box_id); }));
    if (!row) return fail(ErrorKind::NotFound);
    if (row->revision != revision) return fail(ErrorKind::RevisionConflict);
    if (const auto refused = rules.refuse_row(*row)) return fail(*refused);
    const storage::GridCell origin = VANTAREL_TRY(cell_of(*row));
    const ChosenPath item = VANTAREL_TRY(find_chosen_item(s, *row, rules));
    if (!s.managed_root) return fail(ErrorKind::ManagedRootRequired);
    const fs::path root = *s.managed_root;
    if (rules.chosen == ChosenItem::StoredLocator && VANTAREL_TRY(managed_fs::managed_path_is_root(root, item.path)))
        return fail(ErrorKind::ManagedRootProtected);

    const managed_fs::CreatedTree made = VANTAREL_TRY(run_blocking(
        states, [&] { return rules.disk_step(root, item.path); }, rules.disk_step_abandoned));
    const storage::SourceRegistration registration{made.path, row->room_id, rules.new_kind.value_or(item.kind),
                                                   true,      std::nullopt, origin};
    auto registered =
        storage::register_folder_source(s.managed_root, *s.database, registration, portable_workspace_id(s));
    if (!registered) {
        // Only an unchanged new item is taken away; whatever stops that is answered instead and it stays.
        auto removed = run_blocking(
            states, [&] { return managed_fs::revert_created_tree(root, made.path, made.fingerprint); },
            ErrorKind::UndoRestoreFailed);
        if (!removed) return Unexpected(std::move(removed).error());
        return Unexpected(std::move(registered).error());
    }

    // The answer is the box this command placed, even where the new item's path had a source (and an
    // older box) before. From here the item, its source and its box exist: a failure keeps them and
    // leaves nothing undoable.
    auto box = storage::run_in_deferred_transaction(
        *s.database, [&](storage::Connection& c) { return storage::read_box(c, registered->box_id); });
    if (!box) return history_discarded<records::BoxDto>(std::move(box).error());
    return committed(std::move(*box), {storage::CopiedTreeChange{made.path, made.fingerprint}});
}

}  // namespace

dispatch::Outcome make_item_from_box(dispatch::CommandCall& call, const NewItemRules& rules, const std::string& box_id,
                                     std::int64_t revision) {
    return dispatch::answer(run_managed_change(
        *call.local_access->state, rules.label,
        [&](const storage::LocalState& s) { return place_new_item(call.states(), s, box_id, revision, rules); }));
}

}  // namespace vantarel::commands
