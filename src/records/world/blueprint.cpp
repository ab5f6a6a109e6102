// The readers and writers of the records described in blueprint.hpp.

#include "records/world/blueprint.hpp"

#include "json/codec.hpp"

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(PoseBlueprint);
VANTAREL_JSON_CODEC(WorldBlueprint);

}  // namespace vantarel::records::world
