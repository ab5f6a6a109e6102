// Deleting what the world shows of real items: a managed box, and entries picked in a managed folder
// box's view. A real item goes to the trash only once nothing in any world shows it any more. Either is
// one undoable change: undo puts the rows back and brings each trashed item back to its place while it
// is still as it went into the trash.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/managed/managed_box_checks.hpp"
#include "commands/managed/managed_command.hpp"
#include "commands/managed/managed_commands.hpp"
#include "commands/managed/managed_selection.hpp"
#include "dispatch/blocking_pool.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "records/commands/box_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/posters/posters.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/managed_box_target.hpp"
#include "util/path_components.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using storage::Connection;
using storage::StorageTransaction;

constexpr std::string_view kDeleteBoxLabel = "Delete managed item";
constexpr std::string_view kDeleteEntriesLabel = "Move real managed items to Vantarel Trash";
constexpr std::string_view kDeleteEntriesWithBoxesLabel = "Move real managed items and their boxes to Vantarel Trash";
constexpr std::string_view kOperation = "managed_deletion";

// Whether the world still shows `path` elsewhere: a listed path is it, or, for a folder, lies inside it.
bool is_shown(const fs::path& path, bool is_folder, const std::vector<fs::path>& shown) {
    return std::any_of(shown.begin(), shown.end(), [&](const fs::path& listed) {
        return is_folder ? util::path_lies_under(listed, path) : util::same_path(listed, path);
    });
}

// Work on the blocking pool; no pool, or work that ends without a result, is SourceUnavailable.
template <class F>
auto on_blocking_pool(const dispatch::StateRegistry& states, F&& work) -> std::invoke_result_t<F&> {
    if (!states.blocking) return fail(ErrorKind::SourceUnavailable);
    return states.blocking->run(std::forward<F>(work), ErrorKind::SourceUnavailable);
}

struct BoxDeletionPlan {
    storage::ManagedBoxRow row;
    fs::path path;
    bool shown_elsewhere = false;
    records::RemovedObjectsDto removed;  // branch B: every box and poster of the source
};

Result<BoxDeletionPlan> plan_box_deletion(Connection& c, const fs::path& root, std::string_view id,
                                          std::int64_t revision) {
    BoxDeletionPlan plan;
    plan.row = VANTAREL_TRY(storage::read_managed_box_row(c, id));
    const records::BoxDto& box = plan.row.box;
    if (box.revision != revision) return fail(ErrorKind::RevisionConflict);
    if (!box.managed) return fail(ErrorKind::ReadOnlySource);
    plan.path = VANTAREL_TRY(storage::decode_native_locator(plan.row.platform, plan.row.locator));
    if (VANTAREL_TRY(managed_fs::managed_path_is_root(root, plan.path))) return fail(ErrorKind::ManagedRootProtected);
    const auto shown = VANTAREL_TRY(storage::list_represented_managed_locators(c, root, box.id));
    plan.shown_elsewhere = is_shown(plan.path, box.source_kind == records::SourceKind::Directory, shown);
    if (plan.shown_elsewhere) {
        VANTAREL_TRY(ensure_nothing_rests_on(c, box.room_id, storage::placement_of(box), {box.id}));
        return plan;
    }
    // Every box of the source goes: each must carry nothing but boxes of the same source.
    const auto boxes = VANTAREL_TRY(storage::list_source_boxes(c, plan.row.source_id));
    std::set<std::string> own_ids;
    for (const auto& own : boxes) own_ids.insert(own.id);
    for (const auto& own : boxes) {
        plan.removed.removed_box_ids.push_back(own.id);
        VANTAREL_TRY(ensure_nothing_rests_on(c, own.room_id, own.placement, own_ids));
    }
    plan.removed.removed_wall_poster_ids = VANTAREL_TRY(storage::list_source_wall_poster_ids(c, plan.row.source_id));
    if (!own_ids.contains(box.id)) return fail(ErrorKind::RevisionConflict);
    return plan;
}

using DeletedBox = ManagedOutcome<records::RemovedObjectsDto>;

Result<DeletedBox> delete_box(const storage::LocalState& s, const dispatch::StateRegistry& states, std::string_view id,
                              std::int64_t revision) {
    if (!s.managed_root) return fail(ErrorKind::ManagedRootRequired);
    const fs::path root = *s.managed_root;
    const std::string operation_id = util::Uuid::new_v7().to_string();
    std::optional<StorageTransaction> transaction =
        VANTAREL_TRY(storage::begin_storage_transaction(*s.database, kOperation, "begin_delete_box", operation_id));
    const BoxDeletionPlan plan = VANTAREL_TRY(
        storage::run_in(*transaction, [&](Connection& c) { return plan_box_deletion(c, root, id, revision); }));

    if (plan.shown_elsewhere) {
        VANTAREL_TRY(storage::run_in(*transaction, [&](Connection& c) {
            return storage::remove_box_and_retire_source(c, plan.row.box.id, revision, plan.row.source_id,
                                                         plan.row.box.room_id);
        }));
        VANTAREL_TRY(storage::commit_storage_transaction(std::move(*transaction), kOperation, "commit_delete_box",
                                                         operation_id));
        return committed(records::RemovedObjectsDto{{plan.row.box.id}, {}, false});
    }

    // The transaction stays open across the move, so nothing can start showing the item meanwhile.
    managed_fs::TrashedForUndo trashed =
        VANTAREL_TRY(on_blocking_pool(states, [&]() -> Result<managed_fs::TrashedForUndo> {
            managed_fs::TrashedEntry moved = VANTAREL_TRY(managed_fs::move_managed_entry_to_trash(root, plan.path));
            return managed_fs::record_trashed_entries(root, {std::move(moved)});
        }));
    auto written = storage::run_in(
        *transaction, [&](Connection& c) { return storage::remove_source_with_its_objects(c, plan.row.source_id); });
    if (written) {
        written =
            storage::commit_storage_transaction(std::move(*transaction), kOperation, "commit_delete_box", operation_id);
    }
    transaction.reset();  // rolled back unless committed
    if (!written) {
        if (!on_blocking_pool(states, [&] { return managed_fs::restore_trashed_entries(root, trashed.entries); }))
            return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(written).error());
    }
    records::RemovedObjectsDto removed = plan.removed;
    std::sort(removed.removed_box_ids.begin(), removed.removed_box_ids.end());
    std::sort(removed.removed_wall_poster_ids.begin(), removed.removed_wall_poster_ids.end());
    removed.moved_to_trash = true;
    return committed(std::move(removed), std::move(trashed.change));
}

// A selected entry as the disk names it now.
struct CanonicalEntry {
    fs::path path;
    bool is_folder = false;
};

Result<std::vector<CanonicalEntry>> canonical_entries(const fs::path& root, const std::vector<ResolvedEntry>& entries) {
    std::vector<CanonicalEntry> canonical;
    for (const ResolvedEntry& entry : entries) {
        canonical.push_back(CanonicalEntry{VANTAREL_TRY(managed_fs::resolve_managed_path(root, entry.path, false)),
                                           entry.kind == records::ManagedEntryKind::Directory});
    }
    return canonical;
}

// The canonical paths of the selected entries that nothing shows, in selection order.
Result<std::vector<fs::path>> unshown_entries(Connection& c, const fs::path& root,
                                              const std::vector<ResolvedEntry>& entries) {
    const auto shown = VANTAREL_TRY(storage::list_represented_managed_locators(c, root, std::nullopt));
    std::vector<fs::path> unshown;
    for (CanonicalEntry& entry : VANTAREL_TRY(canonical_entries(root, entries))) {
        if (!is_shown(entry.path, entry.is_folder, shown)) unshown.push_back(std::move(entry.path));
    }
    return unshown;
}

// What keeps selected entries from the trash: the sources shown at an entry or inside a selected folder,
// and every box of them, in any world, by name and id.
struct Showing {
    std::vector<std::string> source_ids;
    std::vector<records::BoxDto> boxes;
};

Result<Showing> showing_entries(Connection& c, const fs::path& root, const std::vector<CanonicalEntry>& entries) {
    Showing showing;
    for (const storage::ShownManagedSource& source :
         VANTAREL_TRY(storage::list_represented_managed_sources(c, root, std::nullopt))) {
        const bool shows = std::any_of(entries.begin(), entries.end(), [&](const CanonicalEntry& entry) {
            return is_shown(entry.path, entry.is_folder, {source.path});
        });
        if (!shows) continue;
        showing.source_ids.push_back(source.id);
        for (const storage::SourceBox& box : VANTAREL_TRY(storage::list_source_boxes(c, source.id)))
            showing.boxes.push_back(VANTAREL_TRY(storage::read_managed_box_row(c, box.id)).box);
    }
    std::sort(showing.boxes.begin(), showing.boxes.end(), [](const records::BoxDto& a, const records::BoxDto& b) {
        return std::tie(a.name, a.id) < std::tie(b.name, b.id);
    });
    return showing;
}

Result<std::vector<records::BoxDto>> boxes_showing(const storage::LocalState& s,
                                                   managed_fs::FolderEntryRegistry& folder_entries,
                                                   std::string_view box_id,
                                                   const std::vector<records::ManagedEntrySelectionDto>& selections) {
    const auto target = VANTAREL_TRY(use_cases::load_managed_box_target(s, box_id));
    const auto entries = VANTAREL_TRY(resolve_managed_selection(folder_entries, box_id, selections));
    return storage::run_on_pool(*s.database, [&](Connection& c) -> Result<std::vector<records::BoxDto>> {
        const auto canonical = VANTAREL_TRY(canonical_entries(target.managed_root, entries));
        return VANTAREL_TRY(showing_entries(c, target.managed_root, canonical)).boxes;
    });
}

// The boxes the user confirmed are exactly those that show the entries now, each at its revision.
bool confirmed_as_shown(const std::vector<records::BoxDto>& shown, std::vector<records::BoxSelectionDto> confirmed) {
    std::vector<records::BoxSelectionDto> now;
    for (const records::BoxDto& box : shown) now.push_back({box.id, box.revision});
    const auto by_id = [](const records::BoxSelectionDto& a, const records::BoxSelectionDto& b) {
        return std::tie(a.id, a.revision) < std::tie(b.id, b.revision);
    };
    std::sort(now.begin(), now.end(), by_id);
    std::sort(confirmed.begin(), confirmed.end(), by_id);
    return now == confirmed;
}

struct EntriesWithBoxesPlan {
    std::vector<fs::path> paths;
    std::vector<std::string> source_ids;
    records::RemovedObjectsDto removed;
};

Result<EntriesWithBoxesPlan> plan_entries_with_boxes(Connection& c, const fs::path& root,
                                                     const std::vector<ResolvedEntry>& entries,
                                                     const std::vector<records::BoxSelectionDto>& confirmed) {
    const auto canonical = VANTAREL_TRY(canonical_entries(root, entries));
    Showing showing = VANTAREL_TRY(showing_entries(c, root, canonical));
    if (!confirmed_as_shown(showing.boxes, confirmed)) return fail(ErrorKind::RevisionConflict);
    EntriesWithBoxesPlan plan;
    for (const CanonicalEntry& entry : canonical) plan.paths.push_back(entry.path);
    std::set<std::string> going;
    for (const records::BoxDto& box : showing.boxes) going.insert(box.id);
    for (const std::string& source_id : showing.source_ids) {
        const auto boxes = VANTAREL_TRY(storage::list_source_boxes(c, source_id));
        // A source only a wall shows has no box to confirm; its poster stays and so does the entry.
        if (boxes.empty()) return fail(ErrorKind::RevisionConflict);
        for (const auto& box : boxes) {
            plan.removed.removed_box_ids.push_back(box.id);
            VANTAREL_TRY(ensure_nothing_rests_on(c, box.room_id, box.placement, going));
        }
        for (std::string& poster : VANTAREL_TRY(storage::list_source_wall_poster_ids(c, source_id)))
            plan.removed.removed_wall_poster_ids.push_back(std::move(poster));
    }
    plan.source_ids = std::move(showing.source_ids);
    return plan;
}

Result<DeletedBox> delete_entries_with_boxes(const storage::LocalState& s, const dispatch::StateRegistry& states,
                                             std::string_view box_id,
                                             const std::vector<records::ManagedEntrySelectionDto>& selections,
                                             const std::vector<records::BoxSelectionDto>& confirmed) {
    const auto target = VANTAREL_TRY(use_cases::load_managed_box_target(s, box_id));
    const fs::path& root = target.managed_root;
    const auto entries = VANTAREL_TRY(resolve_managed_selection(*states.folder_views->entries, box_id, selections));
    const std::string operation_id = util::Uuid::new_v7().to_string();
    std::optional<StorageTransaction> transaction = VANTAREL_TRY(
        storage::begin_storage_transaction(*s.database, kOperation, "begin_delete_entries_with_boxes", operation_id));
    EntriesWithBoxesPlan plan = VANTAREL_TRY(storage::run_in(
        *transaction, [&](Connection& c) { return plan_entries_with_boxes(c, root, entries, confirmed); }));

    // As for a box: the transaction stays open across the move, so nothing can start showing an entry.
    managed_fs::TrashedForUndo trashed =
        VANTAREL_TRY(on_blocking_pool(states, [&]() -> Result<managed_fs::TrashedForUndo> {
            return managed_fs::record_trashed_entries(
                root, VANTAREL_TRY(managed_fs::trash_managed_entries(root, plan.paths)));
        }));
    auto written = storage::run_in(*transaction, [&](Connection& c) -> Result<void> {
        for (const std::string& source_id : plan.source_ids)
            VANTAREL_TRY(storage::remove_source_with_its_objects(c, source_id));
        return {};
    });
    if (written) {
        written = storage::commit_storage_transaction(std::move(*transaction), kOperation,
                                                      "commit_delete_entries_with_boxes", operation_id);
    }
    transaction.reset();  // rolled back unless committed
    if (!written) {
        if (!on_blocking_pool(states, [&] { return managed_fs::restore_trashed_entries(root, trashed.entries); }))
            return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(written).error());
    }
    records::RemovedObjectsDto removed = std::move(plan.removed);
    std::sort(removed.removed_box_ids.begin(), removed.removed_box_ids.end());
    std::sort(removed.removed_wall_poster_ids.begin(), removed.removed_wall_poster_ids.end());
    removed.moved_to_trash = true;
    return committed(std::move(removed), std::move(trashed.change));
}

using DeletedEntries = ManagedOutcome<std::uint64_t>;

Result<DeletedEntries> delete_entries(const storage::LocalState& s, const dispatch::StateRegistry& states,
                                      std::string_view box_id,
                                      const std::vector<records::ManagedEntrySelectionDto>& selections) {
    const auto target = VANTAREL_TRY(use_cases::load_managed_box_target(s, box_id));
    const fs::path& root = target.managed_root;
    VANTAREL_TRY(managed_fs::resolve_managed_path(root, target.folder, true));
    const auto entries = VANTAREL_TRY(resolve_managed_selection(*states.folder_views->entries, box_id, selections));
    const std::string operation_id = util::Uuid::new_v7().to_string();
    std::optional<StorageTransaction> transaction =
        VANTAREL_TRY(storage::begin_storage_transaction(*s.database, kOperation, "begin_delete_entries", operation_id));
    const auto trash_list =
        VANTAREL_TRY(storage::run_in(*transaction, [&](Connection& c) { return unshown_entries(c, root, entries); }));
    if (trash_list.empty()) return unchanged(std::uint64_t{0});
    // The transaction only keeps other writers from showing an entry until the move is done; it wrote
    // nothing, so it ends with a rollback and the count stands whatever that rollback answers.
    managed_fs::TrashedForUndo trashed =
        VANTAREL_TRY(on_blocking_pool(states, [&]() -> Result<managed_fs::TrashedForUndo> {
            return managed_fs::record_trashed_entries(
                root, VANTAREL_TRY(managed_fs::trash_managed_entries(root, trash_list)));
        }));
    transaction.reset();
    const auto moved = static_cast<std::uint64_t>(trashed.entries.size());
    return committed(moved, std::move(trashed.change));
}

}  // namespace

Outcome delete_managed_box_arm(CommandCall& call, const std::string& id, std::int64_t revision) {
    return dispatch::answer(
        run_managed_change(*call.local_access->state, kDeleteBoxLabel,
                           [&](const storage::LocalState& s) { return delete_box(s, call.states(), id, revision); }));
}

Outcome list_boxes_showing_managed_entries_arm(CommandCall& call, const std::string& box_id,
                                               const std::vector<records::ManagedEntrySelectionDto>& selections) {
    return dispatch::answer(
        boxes_showing(*call.local_access->state, *call.local_access->folder_views->entries, box_id, selections));
}

Outcome delete_managed_entries_with_boxes_arm(CommandCall& call, const std::string& box_id,
                                              const std::vector<records::ManagedEntrySelectionDto>& selections,
                                              const std::vector<records::BoxSelectionDto>& boxes) {
    return dispatch::answer(
        run_managed_change(*call.local_access->state, kDeleteEntriesWithBoxesLabel, [&](const storage::LocalState& s) {
            return delete_entries_with_boxes(s, call.states(), box_id, selections, boxes);
        }));
}

Outcome delete_managed_entries_arm(CommandCall& call, const std::string& box_id,
                                   const std::vector<records::ManagedEntrySelectionDto>& selections) {
    return dispatch::answer(run_managed_change(
        *call.local_access->state, kDeleteEntriesLabel,
        [&](const storage::LocalState& s) { return delete_entries(s, call.states(), box_id, selections); }));
}

}  // namespace vantarel::commands
