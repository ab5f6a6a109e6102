// The readers and writers of the records described in plan.hpp.

#include "records/world/plan.hpp"

#include "json/codec.hpp"

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(SegmentBlueprint);
VANTAREL_JSON_CODEC(FloorLineBlueprint);
VANTAREL_JSON_CODEC(LightBlueprint);
VANTAREL_JSON_CODEC(StorageContainerBlueprint);
VANTAREL_JSON_CODEC(DoorLockBlueprint);

}  // namespace vantarel::records::world
