#pragma once
// The one transform shape the world accepts for an open workspace item: the standing wall screen,
// turned by whole quarter turns, centred on the half-metre lattice. And the zero-byte test text readers
// and writers share.

#include <optional>

#include "error/result.hpp"
#include "records/workspace/workspace_item.hpp"
#include "util/bytes.hpp"

namespace vantarel::rules {

// Success for no transform; otherwise InvalidWorkspaceItem unless every value has the wall-screen shape
// within 1e-6.
Result<void> validate_workspace_transform(const std::optional<records::workspace::WorkspaceTransformDto>& transform);

}  // namespace vantarel::rules
