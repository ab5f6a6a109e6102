#pragma once
// Registering a folder or file as a source of a world: its locator (where it is and which item it
// is), the source row found by locator or created, and one new box of size "normal" standing for it.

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
#include "storage/boxes/box_rows.hpp"
#include "storage/boxes/source_locator.hpp"
#include "storage/boxes/world_floor.hpp"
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

}  // namespace vantarel::storage
