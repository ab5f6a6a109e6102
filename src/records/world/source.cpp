// The readers and writers of the records described in source.hpp.

#include "records/world/source.hpp"

#include "json/codec.hpp"

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(SourceBlueprint);
VANTAREL_JSON_CODEC(MountedSourceBlueprint);
VANTAREL_JSON_CODEC(SourceObjectBlueprint);

}  // namespace vantarel::records::world
