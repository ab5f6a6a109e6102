#pragma once
// The commands that make a new real item out of a box in the world and show it as a new box beside the
// chosen one: a copy of a managed item beside itself, a copy of an outside item in the workspace folder,
// a folder extracted from an archive, an archive packed from a folder. They share one routine: the box
// row and its revision, the chosen item, the disk step on the blocking pool, the registration that places
// the new box, the removal of an unchanged new item when that fails, and the commit with the new tree.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/blocking_pool.hpp"
#include "dispatch/command_call.hpp"
#include "error/result.hpp"
#include "managed_fs/managed_trees.hpp"
#include "records/enums.hpp"
#include "storage/boxes/boxes.hpp"

namespace vantarel::commands {

// Runs tree-walking work on the blocking pool and waits for it; work that gives no result (or a program
// without the pool) answers `no_result`.
template <class F>
auto run_blocking(const dispatch::StateRegistry& states, F&& work, ErrorKind no_result) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (!states.blocking) return R(fail(no_result));
    return states.blocking->run(std::forward<F>(work), no_result);
}

// How the chosen item is found once its box row passed.
enum class ChosenItem {
    StoredLocator,  // the path the managed source names; the workspace folder itself is refused
    CheckedOnDisk,  // the item checked again on disk, its availability recorded
};

struct NewItemRules {
    std::string_view label;
    // The refusal of a box row the command does not take, tested once its revision matched.
    std::optional<ErrorKind> (*refuse_row)(const storage::BoxSourceRow&);
    ChosenItem chosen;
    // The kind a checked item must have (else `wrong_kind`); none: both kinds.
    std::optional<records::SourceKind> required_kind = std::nullopt;
    ErrorKind wrong_kind = ErrorKind::CorruptData;
    // The new item's kind; none: the chosen item's.
    std::optional<records::SourceKind> new_kind = std::nullopt;
    // The disk step: the new item made from the chosen one, with its fingerprint.
    Result<managed_fs::CreatedTree> (*disk_step)(const std::filesystem::path& managed_root,
                                                 const std::filesystem::path& item);
    ErrorKind disk_step_abandoned;  // the answer when the disk step's task ends without a result
};

// Decodes `id` and `revision`, runs the change under `rules.label` and answers the new box.
dispatch::Outcome make_item_from_box(dispatch::CommandCall& call, const NewItemRules& rules, const std::string& box_id,
                                     std::int64_t revision);

}  // namespace vantarel::commands
