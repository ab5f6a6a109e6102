#include "planning/folder_world_store.hpp"

#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "json/describe.hpp"
#include "planning/name_order.hpp"
#include "platform/file_identity.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/transaction.hpp"
#include "storage/sync_state/portable_source_id.hpp"
#include "storage/worlds/world_content_folder.hpp"
#include "util/text_case.hpp"
#include "util/uuid.hpp"

namespace vantarel::planning {
namespace {

namespace fs = std::filesystem;
using storage::Connection;
using storage::RowColumns;
using storage::SqlResult;
using storage::Statement;
using storage::prepare;
using storage::sql;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string new_id() { return util::Uuid::new_v7().to_string(); }

// Whether `path` is `folder` or lies below it, compared component by component.
bool within(const fs::path& folder, const fs::path& path) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;
        if (p == path.end() || *f != *p) return false;
        ++p;
    }
    return true;
}

bool same_path(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

Result<std::string> canonical_chosen_folder(const std::string& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return fail(errno == EACCES || errno == EPERM ? ErrorKind::PermissionDenied : ErrorKind::InvalidFolder);
    std::string out(resolved);
    std::free(resolved);
    return out;
}

struct ManagedSourceRow {
    std::string id;
    fs::path path;
};

Result<std::vector<ManagedSourceRow>> load_managed_source_rows(storage::DatabasePool& pool) {
    auto read = pool.run([](Connection& c) -> SqlResult<Result<std::vector<ManagedSourceRow>>> {
                        auto rows = c.prepare(
                            "SELECT DISTINCT sources.id, sources.platform, sources.locator_native FROM "
                            "managed_sync_entries entries JOIN folder_sources sources ON sources.id = "
                            "entries.folder_source_id WHERE entries.relative_depth = 1 AND sources.storage_scope = "
                            "'portable' AND sources.managed = 1 AND sources.status = 'available'");
                        if (!rows) return Unexpected(std::move(rows).error());
                        std::vector<ManagedSourceRow> out;
                        for (;;) {
                            auto stepped = rows->step();
                            if (!stepped) return Unexpected(std::move(stepped).error());
                            if (!*stepped) break;
                            const RowColumns columns(*rows);
                            auto platform = columns.text("platform");
                            if (!platform) return Result<std::vector<ManagedSourceRow>>(Unexpected(std::move(platform).error()));
                            if (rows->column_class(2) != Statement::StorageClass::Blob &&
                                rows->column_class(2) != Statement::StorageClass::Text)
                                return Result<std::vector<ManagedSourceRow>>(
                                    Unexpected(CoreError::database(SqlFailure::layer("locator_native is not bytes"))));
                            const auto native = rows->column_blob(2);
                            auto path = storage::decode_native_locator(
                                *platform, std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
                            if (!path) return Result<std::vector<ManagedSourceRow>>(Unexpected(std::move(path).error()));
                            auto id = columns.text("id");
                            if (!id) return Result<std::vector<ManagedSourceRow>>(Unexpected(std::move(id).error()));
                            out.push_back({std::move(*id), std::move(*path)});
                        }
                        return Result<std::vector<ManagedSourceRow>>(std::move(out));
                    }).get();
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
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
    for (const auto& k : keyed)
        if (indices.empty() || indices.back() != k.first) indices.push_back(k.first);
}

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

std::optional<PortableWorkspace> portable_workspace_of(const storage::LocalState& state) {
    if (!state.workspace_layout) return std::nullopt;
    return PortableWorkspace{state.managed_root ? *state.managed_root : state.workspace_layout->managed_root,
                             state.workspace_layout->workspace_id};
}

Result<void> bind_identity(Statement& statement, int kind_index, const ScannedNode& node) {
    if (node.source.file_identity_kind.empty()) {
        statement.bind_null(kind_index).bind_null(kind_index + 1);
        return {};
    }
    statement.bind(kind_index, node.source.file_identity_kind);
    statement.bind_blob(kind_index + 1, platform::linux_file_identity(node.source.device, node.source.inode));
    return {};
}

std::string_view source_kind_of(const ScannedNode& node) { return node.is_file ? "file" : "directory"; }

Result<void> insert_world_rows(Connection& c, const std::string& world_id, const ScannedFolderTree& tree,
                               const PlannedFolderWorld& plan, std::int64_t now) {
    const auto sort_order = VANTAREL_TRY(sql(c.query_int64("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM rooms")));
    auto room = VANTAREL_TRY(prepare(
        c, "INSERT INTO rooms ( id, name, sort_order, grid_width, grid_depth, ceiling_color, ceiling_style, "
           "floor_color, floor_material, boundary_north_color, boundary_south_color, boundary_west_color, "
           "boundary_east_color, entry_x, entry_z, entry_yaw, player_x, player_z, player_yaw, revision, created_at, "
           "updated_at ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    room.bind(1, world_id).bind(2, tree.world_name).bind(3, sort_order.value_or(0));
    room.bind(4, plan.grid_width).bind(5, plan.grid_depth);
    room.bind(6, kFolderWorldCeilingColor).bind(7, "smooth").bind(8, kFolderWorldFloorColor).bind(9, "solid");
    room.bind(10, kFolderWorldNorthWallColor).bind(11, kFolderWorldSouthWallColor);
    room.bind(12, kFolderWorldWestWallColor).bind(13, kFolderWorldEastWallColor);
    room.bind(14, plan.entry_x).bind(15, plan.entry_z).bind(16, plan.entry_yaw);
    room.bind(17, plan.entry_x).bind(18, plan.entry_z).bind(19, plan.entry_yaw);
    room.bind(20, now).bind(21, now);
    VANTAREL_TRY(sql(room.run()));

    auto wall = VANTAREL_TRY(prepare(
        c, "INSERT INTO plan_segments ( id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
           "positive_color, label, revision, created_at, updated_at, is_window ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
           "?, 1, ?, ?, ?)"));
    for (const PlannedSegment& s : plan.segments) {
        VANTAREL_TRY(sql(wall.reset()));
        wall.bind(1, new_id()).bind(2, world_id).bind(3, s.grid_x).bind(4, s.grid_z);
        // The table keeps a window as a wall with its window flag set.
        const std::string_view kind = s.kind == PlanSegmentKind::Door ? "door" : "wall";
        wall.bind(5, json::wire_name(s.orientation)).bind(6, kind).bind(7, s.span);
        wall.bind(8, s.color).bind(9, s.negative_color).bind(10, s.positive_color);
        if (s.label) wall.bind(11, *s.label);
        else wall.bind_null(11);
        wall.bind(12, now).bind(13, now).bind(14, s.kind == PlanSegmentKind::Window ? 1 : 0);
        VANTAREL_TRY(sql(wall.run()));
    }

    auto line = VANTAREL_TRY(prepare(
        c, "INSERT INTO floor_lines ( id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
           "revision, created_at, updated_at ) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    for (const PlannedFloorLine& l : plan.floor_lines) {
        VANTAREL_TRY(sql(line.reset()));
        line.bind(1, new_id()).bind(2, world_id).bind(3, l.start_grid_x).bind(4, l.start_grid_z);
        line.bind(5, l.end_grid_x).bind(6, l.end_grid_z).bind(7, l.color).bind(8, now).bind(9, now);
        VANTAREL_TRY(sql(line.run()));
    }

    auto light = VANTAREL_TRY(prepare(
        c, "INSERT INTO plan_lights ( id, room_id, grid_x, grid_z, revision, created_at, updated_at ) VALUES (?, ?, "
           "?, ?, 1, ?, ?)"));
    for (const Cell& cell : plan.lights) {
        VANTAREL_TRY(sql(light.reset()));
        light.bind(1, new_id()).bind(2, world_id).bind(3, cell.x).bind(4, cell.z).bind(5, now).bind(6, now);
        VANTAREL_TRY(sql(light.run()));
    }

    auto cabinet = VANTAREL_TRY(prepare(
        c, "INSERT INTO cabinets ( id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
           "updated_at ) VALUES (?, ?, 'cabinet', ?, ?, ?, 1, ?, ?)"));
    for (const CabinetSlot& slot : plan.cabinets) {
        VANTAREL_TRY(sql(cabinet.reset()));
        cabinet.bind(1, new_id()).bind(2, world_id).bind(3, slot.grid_x).bind(4, slot.grid_z);
        cabinet.bind(5, slot.rotation_quarter_turns).bind(6, now).bind(7, now);
        VANTAREL_TRY(sql(cabinet.run()));
    }
    return {};
}

Result<PersistedFolderWorld> persist_in_transaction(Connection& c, const storage::LocalState& state,
                                                    const ScannedFolderTree& tree, const PlannedFolderWorld& plan,
                                                    std::int64_t now) {
    PersistedFolderWorld out{new_id(), {}};
    VANTAREL_TRY(insert_world_rows(c, out.world_id, tree, plan, now));

    std::unordered_map<std::size_t, std::string> sources;
    const auto source_for = [&](std::size_t index) -> Result<std::string> {
        if (auto known = sources.find(index); known != sources.end()) return known->second;
        auto [id, inserted] = VANTAREL_TRY(register_planned_folder_source(c, state, tree.nodes[index], now));
        if (inserted) out.inserted_source_ids.push_back(id);
        sources.emplace(index, id);
        return id;
    };

    const bool with_aliases = portable_workspace_of(state).has_value();
    auto box = VANTAREL_TRY(prepare(
        c, "INSERT INTO boxes ( id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
           "grid_z, revision, created_at, updated_at, rotation_quarter_turns, portable_placement_kind, storage_scope ) "
           "VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, 1, ?, ?, ?, 'explicit', 'portable')"));
    auto alias = VANTAREL_TRY(prepare(
        c, "INSERT INTO portable_placement_aliases ( alias_placement_id, canonical_placement_id, canonical_source_id, "
           "placement_kind, tombstone, updated_at ) VALUES (?, ?, ?, 'explicit', 0, ?) ON CONFLICT(alias_placement_id) "
           "DO UPDATE SET canonical_placement_id = excluded.canonical_placement_id, canonical_source_id = "
           "excluded.canonical_source_id, placement_kind = 'explicit', tombstone = 0, updated_at = "
           "excluded.updated_at"));
    std::unordered_set<std::size_t> shown;
    for (const PlannedBox& planned : plan.boxes) {
        if (planned.entry >= tree.nodes.size()) return fail(ErrorKind::CorruptData);
        const std::size_t index = static_cast<std::size_t>(planned.entry);
        shown.insert(index);
        const std::string source_id = VANTAREL_TRY(source_for(index));
        const std::string box_id = new_id();
        VANTAREL_TRY(sql(box.reset()));
        box.bind(1, box_id).bind(2, out.world_id).bind(3, source_id).bind(4, planned.color);
        box.bind(5, json::wire_name(planned.size)).bind(6, planned.grid_x).bind(7, planned.grid_y);
        box.bind(8, planned.grid_z).bind(9, now).bind(10, now).bind(11, planned.rotation_quarter_turns);
        VANTAREL_TRY(sql(box.run()));
        if (with_aliases) {
            VANTAREL_TRY(sql(alias.reset()));
            alias.bind(1, box_id).bind(2, box_id).bind(3, source_id).bind(4, now);
            VANTAREL_TRY(sql(alias.run()));
        }
    }

    auto reference = VANTAREL_TRY(prepare(
        c, "INSERT INTO managed_global_references ( folder_source_id, world_id, representation_suppressed, created_at, "
           "updated_at ) VALUES (?, ?, ?, ?, ?) ON CONFLICT(folder_source_id, world_id) DO UPDATE SET "
           "representation_suppressed = excluded.representation_suppressed, updated_at = excluded.updated_at"));
    for (std::size_t index : tree.extra_nodes) {
        if (index >= tree.nodes.size() || !tree.nodes[index].managed_reference) return fail(ErrorKind::CorruptData);
        std::string source_id;
        if (auto known = sources.find(index); known != sources.end()) source_id = known->second;
        else if (tree.nodes[index].label) source_id = *tree.nodes[index].label;
        else source_id = VANTAREL_TRY(source_for(index));
        VANTAREL_TRY(sql(reference.reset()));
        reference.bind(1, source_id).bind(2, out.world_id).bind(3, shown.contains(index) ? 0 : 1);
        reference.bind(4, now).bind(5, now);
        VANTAREL_TRY(sql(reference.run()));
    }

    if (state.managed_root) {
        auto home = VANTAREL_TRY(prepare(
            c, "UPDATE managed_sync_config SET home_room_id = ?, landing_grid_x = ?, landing_grid_z = ?, revision = "
               "revision + 1, updated_at = ? WHERE id = 1"));
        home.bind(1, out.world_id).bind(2, plan.landing_grid_x).bind(3, plan.landing_grid_z).bind(4, now);
        VANTAREL_TRY(sql(home.run()));
        if (c.changes() != 1) return fail(ErrorKind::CorruptData);
    }
    return out;
}

bool nodes_equal(const ScannedNode& a, const ScannedNode& b) {
    return a.managed_reference == b.managed_reference && same_path(a.canonical_path, b.canonical_path) &&
           a.source == b.source && a.is_file == b.is_file && a.category == b.category && a.size == b.size &&
           a.modified_at == b.modified_at && a.label == b.label;
}

bool rooms_equal(const ScannedRoom& a, const ScannedRoom& b) {
    return a.name == b.name && a.folder_node == b.folder_node && a.dominant_category == b.dominant_category &&
           a.child_nodes == b.child_nodes;
}

}  // namespace

Result<void> load_managed_top_level_sources(const storage::LocalState& state, const std::string& chosen_folder,
                                            ScannedFolderTree& tree) {
    if (!state.managed_root) return {};
    const auto rows = VANTAREL_TRY(load_managed_source_rows(*state.database));
    const std::string folder = VANTAREL_TRY(canonical_chosen_folder(chosen_folder));

    std::vector<ListedItem> items;
    items.reserve(rows.size());
    for (const ManagedSourceRow& row : rows) items.push_back({row.id, row.path.string(), 0});
    auto listed = VANTAREL_TRY(scan_listed_entries(std::move(items), folder));

    for (ListedItemNode& result : listed) {
        std::size_t index = 0;
        if (result.node) {
            tree.nodes.push_back(std::move(*result.node));
            index = tree.nodes.size() - 1;
        } else {
            auto found = find_node_by_path(tree, result.item.path);
            if (!found) {
                char* resolved = ::realpath(result.item.path.c_str(), nullptr);
                if (!resolved) return fail(ErrorKind::FolderWorldChanged);
                const std::string canonical(resolved);
                std::free(resolved);
                found = find_node_by_path(tree, canonical);
            }
            if (!found) return fail(ErrorKind::FolderWorldChanged);
            index = *found;
            tree.nodes[index].label = result.item.label;
            tree.nodes[index].managed_reference = true;
        }
        tree.extra_nodes.push_back(index);
    }
    if (tree.extra_nodes.size() >= 2) sort_in_node_order(tree.extra_nodes, tree);

    // The planner places a listed item from that list only: never as a room, never as a room's entry.
    const std::unordered_set<std::size_t> listed_set(tree.extra_nodes.begin(), tree.extra_nodes.end());
    std::erase_if(tree.rooms, [&](const ScannedRoom& room) { return listed_set.contains(room.folder_node); });
    for (ScannedRoom& room : tree.rooms)
        std::erase_if(room.child_nodes, [&](std::size_t i) { return listed_set.contains(i); });

    if (tree.nodes.size() > kMaxFolderWorldNodes) return fail(ErrorKind::FolderWorldTooLarge);
    return {};
}

bool folder_scan_nodes_equal(const std::vector<ScannedNode>& a, const std::vector<ScannedNode>& b) {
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
            const auto local_world = VANTAREL_TRY(storage::local_world_id_for_path(*state.managed_root, node.canonical_path));
            if (local_world) return fail(ErrorKind::ManagedRootMismatch);
        }
    }

    auto transaction = VANTAREL_TRY(storage::begin_storage_transaction(*state.database, "persist_folder_world", "begin", ""));
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<PersistedFolderWorld>> {
        return persist_in_transaction(c, state, tree, plan, change_time);
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    PersistedFolderWorld persisted = VANTAREL_TRY(std::move(*outcome));
    VANTAREL_TRY(storage::commit_storage_transaction(std::move(transaction), "persist_folder_world", "commit", ""));
    return persisted;
}

Result<std::pair<std::string, bool>> register_planned_folder_source(Connection& c, const storage::LocalState& state,
                                                                    const ScannedNode& node, std::int64_t change_time) {
    auto existing = VANTAREL_TRY(prepare(c, "SELECT id, source_kind, storage_scope FROM folder_sources WHERE locator_hash = ?"));
    existing.bind_blob(1, node.source.locator_hash);
    if (VANTAREL_TRY(sql(existing.step()))) {
        const RowColumns columns(existing);
        const auto kind = VANTAREL_TRY(columns.enumerated<records::SourceKind>("source_kind"));
        const std::string scope = VANTAREL_TRY(columns.text("storage_scope"));
        if ((kind == records::SourceKind::File) != node.is_file || scope != "portable")
            return fail(ErrorKind::ManagedRootMismatch);
        std::string id = VANTAREL_TRY(columns.text("id"));
        if (node.label && *node.label != id) return fail(ErrorKind::FolderWorldChanged);
        auto refresh = VANTAREL_TRY(prepare(
            c, "UPDATE folder_sources SET display_name = ?, identity_kind = ?, identity_value = ?, status = 'available', "
               "last_seen_at = ?, revision = revision + 1, updated_at = ? WHERE id = ?"));
        refresh.bind(1, node.source.display_name);
        VANTAREL_TRY(bind_identity(refresh, 2, node));
        refresh.bind(4, change_time).bind(5, change_time).bind(6, id);
        VANTAREL_TRY(sql(refresh.run()));
        return std::pair<std::string, bool>(std::move(id), false);
    }

    std::string id;
    bool derived = false;
    if (const auto workspace = portable_workspace_of(state)) {
        const auto portable =
            VANTAREL_TRY(storage::derive_portable_source_id(workspace->id, workspace->folder, node.canonical_path));
        if (portable) {
            id = portable->id;
            derived = true;
        }
    }
    if (!derived) id = new_id();
    const bool managed = state.managed_root && within(*state.managed_root, node.canonical_path);

    auto insert = VANTAREL_TRY(prepare(
        c, "INSERT INTO folder_sources ( id, platform, locator_native, locator_hash, display_name, identity_kind, "
           "identity_value, status, source_kind, managed, last_seen_at, revision, created_at, updated_at, storage_scope, "
           "local_world_id ) VALUES (?, ?, ?, ?, ?, ?, ?, 'available', ?, ?, ?, 1, ?, ?, 'portable', NULL)"));
    insert.bind(1, id).bind(2, node.source.platform).bind_blob(3, bytes_of(node.source.native_locator));
    insert.bind_blob(4, node.source.locator_hash).bind(5, node.source.display_name);
    VANTAREL_TRY(bind_identity(insert, 6, node));
    insert.bind(8, source_kind_of(node)).bind(9, managed ? 1 : 0);
    insert.bind(10, change_time).bind(11, change_time).bind(12, change_time);
    VANTAREL_TRY(sql(insert.run()));

    if (derived) {
        auto alias = VANTAREL_TRY(prepare(
            c, "INSERT INTO portable_source_aliases ( alias_source_id, canonical_source_id, tombstone, updated_at ) "
               "VALUES (?, ?, 0, ?) ON CONFLICT(alias_source_id) DO UPDATE SET canonical_source_id = "
               "excluded.canonical_source_id, tombstone = 0, updated_at = excluded.updated_at"));
        alias.bind(1, id).bind(2, id).bind(3, change_time);
        VANTAREL_TRY(sql(alias.run()));
    }
    return std::pair<std::string, bool>(std::move(id), true);
}

}  // namespace vantarel::planning
