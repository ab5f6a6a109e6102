/*
 * Merges the managed root's listed items into a folder scan, compares scans, and writes a finished
 * plan to the database as a new world. Nodes are referred to by their index in the tree, so the
 * merge appends nodes but never removes or reorders them, and the scan handed to persistence must
 * be the one the plan's indices fit. Persisting first re-checks all nodes on disk, then does its
 * inserts in a single transaction: the world row, its fittings, the sources and boxes, and last
 * the managed references and home world. A node's label carries the id of the stored source it
 * stands for, which ties the merge step to source registration.
 */
#include "planning/folder_world_store.hpp"

#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "managed_fs/world_local_scan.hpp"
#include "planning/name_order.hpp"
#include "platform/file_identity.hpp"
#include "rules/portable_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/managed/managed.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/text_case.hpp"
#include "util/uuid.hpp"

namespace vantarel::planning {
namespace {

namespace fs = std::filesystem;
using storage::Connection;
using storage::SqlResult;

// Version 7 ids begin with a timestamp, so ids made later generally sort later.
std::string new_id() { return util::Uuid::new_v7().to_string(); }

// Whether `path` is `folder` or lies below it, compared component by component.
bool within(const fs::path& folder, const fs::path& path) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        // A folder written with a trailing slash ends in an empty component, which would match
        // nothing in the path. Comparing whole components also keeps /a/bc from counting as inside
        // /a/b.
        if (f->empty()) continue;
        if (p == path.end() || *f != *p) return false;
        ++p;
    }
    return true;
}

// Compares text only and never touches the disk: /a/./b equals /a/b, but a path through a symbolic
// link differs from its target.
bool same_path(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

Result<std::string> canonical_chosen_folder(const std::string& folder) {
    // With a null buffer realpath allocates the result, so it is copied and freed here. On failure
    // errno is read at once, before another call can change it.
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return fail(errno == EACCES || errno == EPERM ? ErrorKind::PermissionDenied : ErrorKind::InvalidFolder);
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Node order: folders before files, then natural order of the display names.
void sort_in_node_order(std::vector<std::size_t>& indices, const ScannedFolderTree& tree) {
    std::vector<std::pair<std::size_t, std::string>> keyed;
    keyed.reserve(indices.size());
    for (std::size_t i : indices) keyed.emplace_back(i, util::lowercase_full(tree.nodes[i].source.display_name));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& p, const auto& q) {
        const bool pf = tree.nodes[p.first].is_file, qf = tree.nodes[q.first].is_file;
        if (pf != qf) return !pf;
        return compare_lowered_naturally(p.second, q.second) < 0;
    });
    indices.clear();
    // An index equal to the last one kept is left out, so 4, 4, 7 becomes 4, 7.
    for (const auto& k : keyed)
        if (indices.empty() || indices.back() != k.first) indices.push_back(k.first);
}

// Linear search that returns the first match. It compares with canonical paths, so a path through
// a link has to be resolved before it can be found.
std::optional<std::size_t> find_node_by_path(const ScannedFolderTree& tree, const fs::path& path) {
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
        if (same_path(tree.nodes[i].canonical_path, path)) return i;
    return std::nullopt;
}

// The portable workspace folder and its id, when a workspace is active.
struct PortableWorkspace {
    fs::path folder;
    std::string id;
};

// The managed root in the state wins over the one recorded in the layout; the id always comes from
// the layout.
std::optional<PortableWorkspace> portable_workspace_of(const storage::LocalState& state) {
    if (!state.workspace_layout) return std::nullopt;
    return PortableWorkspace{state.managed_root ? *state.managed_root : state.workspace_layout->managed_root,
                             state.workspace_layout->workspace_id};
}

// The item's identity as the source row keeps it; none when the scan could not read one.
std::optional<storage::SourceIdentity> identity_of(const ScannedNode& node, std::vector<std::uint8_t>& bytes) {
    if (node.source.file_identity_kind.empty()) return std::nullopt;
    bytes = platform::linux_file_identity(node.source.device, node.source.inode);
    return storage::SourceIdentity{node.source.file_identity_kind, bytes};
}

// The world row goes in first because the rows after it carry its id. Any failure returns at once
// and leaves undoing the earlier inserts to the surrounding transaction.
Result<void> insert_world_rows(Connection& c, const std::string& world_id, const ScannedFolderTree& tree,
                               const PlannedFolderWorld& plan, std::int64_t now) {
    // The new world goes last; its player stands at the entry.
    const std::int64_t sort_order = VANTAREL_TRY(storage::next_world_sort_order(c));
    VANTAREL_TRY(storage::insert_world_row(c, storage::NewWorldRow{world_id,
                                                                   tree.world_name,
                                                                   sort_order,
                                                                   plan.grid_width,
                                                                   plan.grid_depth,
                                                                   kFolderWorldCeilingColor,
                                                                   "smooth",
                                                                   kFolderWorldFloorColor,
                                                                   "solid",
                                                                   kFolderWorldNorthWallColor,
                                                                   kFolderWorldSouthWallColor,
                                                                   kFolderWorldWestWallColor,
                                                                   kFolderWorldEastWallColor,
                                                                   plan.entry_x,
                                                                   plan.entry_z,
                                                                   plan.entry_yaw,
                                                                   plan.entry_x,
                                                                   plan.entry_z,
                                                                   plan.entry_yaw,
                                                                   now}));
    for (const PlannedSegment& s : plan.segments) {
        records::PlanSegmentDto segment;
        segment.id = new_id();
        // The row's room id is the id of the whole world, not of one folder's room within it.
        segment.room_id = world_id;
        segment.grid_x = s.grid_x;
        segment.grid_z = s.grid_z;
        segment.orientation = s.orientation;
        segment.kind = s.kind;
        segment.span = s.span;
        segment.color = s.color;
        segment.negative_color = s.negative_color;
        segment.positive_color = s.positive_color;
        segment.label = s.label;
        VANTAREL_TRY(storage::insert_plan_segment(c, segment, now));
    }
    for (const PlannedFloorLine& l : plan.floor_lines)
        VANTAREL_TRY(
            storage::insert_floor_line(c,
                                       records::FloorLineDto{new_id(), world_id, l.start_grid_x, l.start_grid_z,
                                                             l.end_grid_x, l.end_grid_z, l.color, 1},
                                       now));
    for (const Cell& cell : plan.lights)
        VANTAREL_TRY(storage::insert_plan_light(c, records::PlanLightDto{new_id(), world_id, cell.x, cell.z, 1}, now));
    // Each slot gets a fresh id and only its position and turn are stored; its access cells serve
    // the planner and are not written.
    for (const CabinetSlot& slot : plan.cabinets)
        VANTAREL_TRY(storage::insert_container_row(
            c,
            records::StorageContainerDto{new_id(), world_id, records::StorageContainerKind::Cabinet, slot.grid_x,
                                         slot.grid_z, slot.rotation_quarter_turns, 1},
            now));
    return {};
}

// Runs inside the caller's transaction and never commits. The boxes go before the references,
// because the references need to know which nodes were shown and which sources are already
// registered.
Result<PersistedFolderWorld> persist_in_transaction(Connection& c, const storage::LocalState& state,
                                                    const ScannedFolderTree& tree, const PlannedFolderWorld& plan,
                                                    std::int64_t now) {
    PersistedFolderWorld out{new_id(), {}};
    VANTAREL_TRY(insert_world_rows(c, out.world_id, tree, plan, now));

    std::unordered_map<std::size_t, std::string> sources;
    // Gives the source id for a node and registers it at most once per call, so two boxes for one
    // node share a source. Only ids that were really inserted reach inserted_source_ids; listing a
    // source that already existed would make the caller delete it when taking the world back.
    const auto source_for = [&](std::size_t index) -> Result<std::string> {
        if (auto known = sources.find(index); known != sources.end()) return known->second;
        auto [id, inserted] = VANTAREL_TRY(register_planned_folder_source(c, state, tree.nodes[index], now));
        if (inserted) out.inserted_source_ids.push_back(id);
        sources.emplace(index, id);
        return id;
    };

    const bool with_aliases = portable_workspace_of(state).has_value();
    std::unordered_set<std::size_t> shown;
    for (const PlannedBox& planned : plan.boxes) {
        // The plan and the tree arrive as separate arguments, so the index is checked again before
        // it is used.
        if (planned.entry >= tree.nodes.size()) return fail(ErrorKind::CorruptData);
        const std::size_t index = static_cast<std::size_t>(planned.entry);
        shown.insert(index);
        const std::string source_id = VANTAREL_TRY(source_for(index));
        const std::string box_id = new_id();
        storage::NewBoxRow row;
        row.id = box_id;
        row.room_id = out.world_id;
        row.folder_source_id = source_id;
        row.color = planned.color;
        row.size = planned.size;
        row.grid_x = planned.grid_x;
        row.grid_y = planned.grid_y;
        row.grid_z = planned.grid_z;
        row.rotation_quarter_turns = planned.rotation_quarter_turns;
        row.created_at = row.updated_at = now;
        VANTAREL_TRY(storage::sql(storage::insert_box_row(c, row)));
        if (with_aliases) VANTAREL_TRY(storage::record_portable_placement_alias(c, box_id, source_id, "explicit", now));
    }

    // Covers all listed items, including those without a box. The source id comes from a box
    // written above if there is one, else from the label, which is the id of the stored source,
    // and only then from a new registration.
    for (std::size_t index : tree.extra_nodes) {
        if (index >= tree.nodes.size() || !tree.nodes[index].managed_reference) return fail(ErrorKind::CorruptData);
        std::string source_id;
        if (auto known = sources.find(index); known != sources.end())
            source_id = known->second;
        else if (tree.nodes[index].label)
            source_id = *tree.nodes[index].label;
        else
            source_id = VANTAREL_TRY(source_for(index));
        // The flag is true when no box of this world shows the item.
        VANTAREL_TRY(storage::record_managed_reference(c, source_id, out.world_id, !shown.contains(index), now));
    }

    // Applies only with a managed root. A false result means the home world was not set, and the
    // error keeps the rest from being committed.
    if (state.managed_root &&
        !VANTAREL_TRY(storage::set_managed_home_world(c, out.world_id, plan.landing_grid_x, plan.landing_grid_z, now)))
        return fail(ErrorKind::CorruptData);
    return out;
}

// The modification time and the label count too, so a file touched between two scans makes them
// differ.
bool nodes_equal(const ScannedNode& a, const ScannedNode& b) {
    return a.managed_reference == b.managed_reference && same_path(a.canonical_path, b.canonical_path) &&
           a.source == b.source && a.is_file == b.is_file && a.category == b.category && a.size == b.size &&
           a.modified_at == b.modified_at && a.label == b.label;
}

// Compares child indices by position, which says something only when both node lists are equal as
// well; folder_scans_equal checks those first.
bool rooms_equal(const ScannedRoom& a, const ScannedRoom& b) {
    return a.name == b.name && a.folder_node == b.folder_node && a.dominant_category == b.dominant_category &&
           a.child_nodes == b.child_nodes;
}

}  // namespace

Result<void> load_managed_top_level_sources(const storage::LocalState& state, const std::string& chosen_folder,
                                            ScannedFolderTree& tree) {
    // Returns before the chosen folder is looked at, so without a managed root a bad folder is not
    // reported here.
    if (!state.managed_root) return {};
    const auto rows = VANTAREL_TRY(storage::read_managed_top_level_source_paths(*state.database));
    const std::string folder = VANTAREL_TRY(canonical_chosen_folder(chosen_folder));

    std::vector<ListedItem> items;
    items.reserve(rows.size());
    // The row id travels along as the item's label and later proves that the node still belongs to
    // that source.
    for (const storage::ManagedTopLevelSourcePath& row : rows) items.push_back({row.id, row.path.string(), 0});
    auto listed = VANTAREL_TRY(scan_listed_entries(std::move(items), folder));

    // A result with a node is a new entry for the tree; one without must already be among the
    // scanned nodes. The tree changes item by item, so after an error it may be partly merged and
    // should not be planned from.
    for (ListedItemNode& result : listed) {
        std::size_t index = 0;
        if (result.node) {
            tree.nodes.push_back(std::move(*result.node));
            index = tree.nodes.size() - 1;
        } else {
            auto found = find_node_by_path(tree, result.item.path);
            if (!found) {
                // The stored path may lead through a symbolic link, while scanned nodes hold
                // canonical paths, so a failed lookup is repeated with the resolved path. If it no
                // longer resolves or still matches no node, the folder has changed since the scan.
                char* resolved = ::realpath(result.item.path.c_str(), nullptr);
                if (!resolved) return fail(ErrorKind::FolderWorldChanged);
                const std::string canonical(resolved);
                std::free(resolved);
                found = find_node_by_path(tree, canonical);
            }
            if (!found) return fail(ErrorKind::FolderWorldChanged);
            index = *found;
            // Binds the scanned node to the stored source; register_planned_folder_source refuses
            // it if the source found at its locator has another id.
            tree.nodes[index].label = result.item.label;
            tree.nodes[index].managed_reference = true;
        }
        tree.extra_nodes.push_back(index);
    }
    if (tree.extra_nodes.size() >= 2) sort_in_node_order(tree.extra_nodes, tree);

    // The planner places a listed item from that list only: never as a room, never as a room's entry.
    const std::unordered_set<std::size_t> listed_set(tree.extra_nodes.begin(), tree.extra_nodes.end());
    // Removes the whole room when its folder is listed, then the listed entries from the rooms
    // that remain. Only index lists shrink, the nodes stay, so all other indices remain valid.
    std::erase_if(tree.rooms, [&](const ScannedRoom& room) { return listed_set.contains(room.folder_node); });
    for (ScannedRoom& room : tree.rooms)
        std::erase_if(room.child_nodes, [&](std::size_t i) { return listed_set.contains(i); });

    // Checked after the merge because items from outside the chosen folder add nodes of their own.
    if (tree.nodes.size() > kMaxFolderWorldNodes) return fail(ErrorKind::FolderWorldTooLarge);
    return {};
}

bool folder_scan_nodes_equal(const std::vector<ScannedNode>& a, const std::vector<ScannedNode>& b) {
    // The length test must come first, since the loop indexes both lists with one counter.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!nodes_equal(a[i], b[i])) return false;
    return true;
}

bool folder_scan_entries_equal(const std::vector<ScannedRoom>& a, const std::vector<ScannedRoom>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!rooms_equal(a[i], b[i])) return false;
    return true;
}

bool folder_scans_equal(const ScannedFolderTree& a, const ScannedFolderTree& b) {
    // The cheap comparisons come first and the first difference ends the check. Order matters in
    // every list, so the same entries in another order count as a change.
    return a.skipped_entries == b.skipped_entries && a.world_name == b.world_name &&
           folder_scan_nodes_equal(a.nodes, b.nodes) && a.top_level_files == b.top_level_files &&
           a.collapsed_folders == b.collapsed_folders && a.extra_nodes == b.extra_nodes &&
           folder_scan_entries_equal(a.rooms, b.rooms);
}

Result<PersistedFolderWorld> persist_folder_world(const storage::LocalState& state, const ScannedFolderTree& tree,
                                                  const PlannedFolderWorld& plan, std::int64_t change_time) {
    // Nothing is written unless every item is still what the scan saw and lies where a world may show it.
    for (const ScannedNode& node : tree.nodes) {
        VANTAREL_TRY(verify_scanned_entry_unchanged(node));
        if (state.managed_root) {
            const auto local_world =
                VANTAREL_TRY(managed_fs::local_world_id_for_path(*state.managed_root, node.canonical_path));
            if (local_world) return fail(ErrorKind::ManagedRootMismatch);
        }
    }

    auto transaction =
        VANTAREL_TRY(storage::begin_storage_transaction(*state.database, "persist_folder_world", "begin", ""));
    // The result has two layers: the outer one carries SQL failures, the inner one errors such as
    // CorruptData found while writing. Both are unpacked before the commit, so either kind returns
    // without committing.
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<PersistedFolderWorld>> {
        return persist_in_transaction(c, state, tree, plan, change_time);
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    PersistedFolderWorld persisted = VANTAREL_TRY(std::move(*outcome));
    // The world is handed back only after the commit succeeded, so a caller never receives the id
    // of a world that was not stored.
    VANTAREL_TRY(storage::commit_storage_transaction(std::move(transaction), "persist_folder_world", "commit", ""));
    return persisted;
}

Result<std::pair<std::string, bool>> register_planned_folder_source(Connection& c, const storage::LocalState& state,
                                                                    const ScannedNode& node, std::int64_t change_time) {
    std::vector<std::uint8_t> identity_bytes;
    const auto identity = identity_of(node, identity_bytes);
    // The locator hash decides whether the item is already known. A known source must agree in
    // kind, file or directory, and in scope before its name and identity are refreshed.
    if (auto known = VANTAREL_TRY(storage::find_source_at_locator(c, node.source.locator_hash))) {
        if ((known->kind == records::SourceKind::File) != node.is_file || known->storage_scope != "portable")
            return fail(ErrorKind::ManagedRootMismatch);
        // A node without a label accepts whatever source is at its locator; a labelled one accepts
        // only its own.
        if (node.label && *node.label != known->id) return fail(ErrorKind::FolderWorldChanged);
        VANTAREL_TRY(storage::refresh_source_row(c, known->id, node.source.display_name, identity, change_time));
        return std::pair<std::string, bool>(std::move(known->id), false);
    }

    std::string id;
    bool derived = false;
    if (const auto workspace = portable_workspace_of(state)) {
        // The derived id depends on the workspace id, the workspace folder and the item's path.
        // When none can be derived, a random id is used instead and no alias is recorded.
        const auto portable =
            VANTAREL_TRY(rules::derive_portable_source_id(workspace->id, workspace->folder, node.canonical_path));
        if (portable) {
            id = portable->source_id;
            derived = true;
        }
    }
    if (!derived) id = new_id();
    // Decided by path components alone; without a managed root the source is never marked as
    // managed.
    const bool managed = state.managed_root && within(*state.managed_root, node.canonical_path);

    const auto kind = node.is_file ? records::SourceKind::File : records::SourceKind::Directory;
    VANTAREL_TRY(storage::sql(storage::insert_source_row(
        c, storage::NewSourceRow{id, node.source.platform, node.source.native_locator, node.source.locator_hash,
                                 node.source.display_name, identity, kind, managed, std::nullopt, change_time})));
    // Comes after the source row, as the alias refers to that row's id.
    if (derived) VANTAREL_TRY(storage::record_portable_source_alias(c, id, change_time));
    return std::pair<std::string, bool>(std::move(id), true);
}

}  // namespace vantarel::planning
