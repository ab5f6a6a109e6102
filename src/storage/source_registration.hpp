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
#include "records/enums.hpp"
#include "rules/footprint.hpp"
#include "storage/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

inline constexpr std::string_view kManagedBoxColor = "#2F7664";
inline constexpr std::string_view kReferencedBoxColor = "#E6B84A";

// Where a source lives on this device: platform "linux", the canonical path's bytes, the SHA-256 of
// platform, a zero byte and the path, and the item's device and inode numbers.
struct SourceLocator {
    std::string display_name;
    std::string platform;
    std::string native_locator;
    util::Sha256Digest locator_hash{};
    std::string identity_kind;
    std::string identity_value;  // device then inode, each 8 bytes little-endian
};

// InvalidFolder or InvalidFile when the item cannot be opened or is of the other kind (a link is
// never followed at the end), PermissionDenied when access is refused.
Result<SourceLocator> resolve_source_locator(const std::filesystem::path& path, bool is_file);

struct GridCell {
    std::int32_t x = 0;
    std::int32_t level = 0;
    std::int32_t z = 0;
};

struct SourceRegistration {
    std::filesystem::path path;
    std::string world_id;
    records::SourceKind kind = records::SourceKind::Directory;
    bool managed = false;
    std::optional<GridCell> cell;           // placed exactly here, or refused
    std::optional<GridCell> search_origin;  // else the first free cell around this (default: the centre)
};

struct RegisteredBox {
    std::string box_id;
    std::string source_id;
};

// Everything already standing in a world, as the placement rules read it.
struct WorldFloor {
    rules::RoomSize size;
    std::vector<rules::BoxPlacement> boxes;
    std::vector<rules::PlanSegmentPlacement> segments;
    std::vector<records::StorageContainerDto> containers;
};

// Read on the caller's connection (inside its transaction). NotFound when the world does not exist;
// CorruptData for a row the placement rules cannot read.
Result<WorldFloor> load_world_floor(Connection& c, std::string_view world_id);

// One "BEGIN IMMEDIATE" transaction. An explicit cell fails with the placement test's error
// (InvalidPosition, PositionOccupied, PlanIntersectsBox, ...); a search without a free cell is RoomFull.
Result<RegisteredBox> register_folder_source(const std::optional<std::filesystem::path>& managed_root,
                                             DatabasePool& pool, const SourceRegistration& registration);

}  // namespace vantarel::storage
