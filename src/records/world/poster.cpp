// The readers and writers of the records described in poster.hpp.

#include "records/world/poster.hpp"

#include "json/codec.hpp"

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(PosterPresentationBlueprint);
VANTAREL_JSON_CODEC(PosterBlueprint);
VANTAREL_JSON_CODEC(PosterAssetBlueprint);

}  // namespace vantarel::records::world
