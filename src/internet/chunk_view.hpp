#pragma once
// The part of an internet session's world that the interface is given: the room, the session's
// identity, flags and warnings, and of each entity list only what the chosen chunks name. Pure; the
// session's record is not changed.

#include <vector>

#include "records/commands/media_records.hpp"
#include "records/world/chunk.hpp"

namespace vantarel::internet {

// Boxes and wall posters come out sorted by identifier; the other lists keep their order; the loaded
// chunk list is left to the caller. With `keep_return_portal` the return portal box is always kept.
records::InternetWorldSessionDto build_chunk_view(const records::InternetWorldSessionDto& session,
                                                  const std::vector<records::world::SpatialChunkBlueprint>& chosen,
                                                  bool keep_return_portal);

}  // namespace vantarel::internet
