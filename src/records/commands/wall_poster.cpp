// The readers and writers of the records described in wall_poster.hpp.

#include "records/commands/wall_poster.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(UpsertWallPosterInput);
VANTAREL_JSON_CODEC(UpdateWallPosterAppearanceInput);
VANTAREL_JSON_CODEC(WallPosterDto);

}  // namespace vantarel::records
