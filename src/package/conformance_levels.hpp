#pragma once
// The viewer budgets a package's conformance level declares, and the version-5 reader's entry check of
// what a package must declare before any chunk document is read.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "error/result.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

struct ConformanceBudget {
    std::int32_t max_grid_cells;  // each of gridWidth and gridDepth, from 1
    std::size_t max_spatial_elements;
    std::size_t max_lights;
    std::size_t max_spatial_chunks;  // from 1
};

// "level_1" or no level, and "level_2".
ConformanceBudget conformance_budget(const std::optional<records::package::ConformanceLevel>& level);

// "world.spatialChunks exceeds its conformance-level viewer budget".
Unexpected<CoreError> spatial_chunk_budget_error();

// Envelope, world identity and revision, and the metadata of every spatial chunk of a version-5 package.
Result<void> validate_world_identity_v5(const records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
