#pragma once
// The front door of registration: registering a folder or file as a source of a world (its locator, where
// it is and which item it is; the source row found by locator or created; one new box of size "normal"
// standing for it), relinking a box's source, and the sources' paths an import's recovery keeps.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/enums.hpp"
#include "rules/footprint.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// resolve_source_locator for an item the user chose or dropped: a path that is itself a symbolic link is
// refused (InvalidFolder / InvalidFile) rather than registered as what it points at.
Result<SourceLocator> locate_chosen_source(const std::filesystem::path& path, bool is_file, bool open_test = false);

struct GridCell {
    std::int32_t x = 0;
    std::int32_t level = 0;
    std::int32_t z = 0;
};

struct SourceRegistration {
    std::filesystem::path path;
    std::string world_id;  // empty: the first world (or the world whose local content folder holds the path)
    records::SourceKind kind = records::SourceKind::Directory;
    bool managed = false;
    std::optional<GridCell> cell;           // placed exactly here, or refused
    std::optional<GridCell> search_origin;  // else the first free cell around this (default: the centre)
};

struct RegisteredBox {
    std::string box_id;
    std::string source_id;
};

// One "BEGIN IMMEDIATE" transaction. A known location reuses its source row (refreshing its name,
// identity and availability) and adds a box, marking it managed for a managed registration; a managed
// registration of the workspace folder itself names it "Vantarel" and answers its oldest box instead. An explicit cell
// fails with the placement test's error (InvalidPosition, PositionOccupied, PlanIntersectsBox, ...); a search without a
// free cell is RoomFull. Nothing is written on failure. With the active portable workspace's id (its folder is the
// managed root) a new source inside it takes the id derived from its workspace-relative path, and the new
// source and box record their own alias rows.
Result<RegisteredBox> register_folder_source(const std::optional<std::filesystem::path>& managed_root,
                                             DatabasePool& pool, const SourceRegistration& registration,
                                             const std::optional<std::string>& portable_workspace_id = std::nullopt);

// Recording a box's source at the item's new location. The location belongs to the source, so every box
// and mounted wall source of it follows; a location already registered as another source of the same
// kind and authority takes the relinked source's boxes and posters over, and the relinked row goes.
// The source of `kind` moves to `locator`; it stays managed only when it was and `inside_managed_root`
// (the new place lies inside the managed root, the root itself allowed). NotFound for an unknown box;
// InvalidSourceRelink when the location is registered with another kind or managed flag. One
// "BEGIN IMMEDIATE" transaction: nothing is written on failure. Answers the box as it stands afterwards.
Result<records::BoxDto> record_box_source_relink(DatabasePool& pool, std::string_view box_id, records::SourceKind kind,
                                                 const SourceLocator& locator, bool inside_managed_root);

// The native paths of the registered folder sources that this device can read, which no leftover of an
// interrupted import is removed from; other platforms' locators name no path here and are left out.
SqlResult<std::vector<std::filesystem::path>> read_protected_source_paths(Connection& connection);

}  // namespace vantarel::storage
