// The readers and writers of the records described in enums.hpp.

#include "records/enums.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(WallPosterVideoSettings);

}  // namespace vantarel::records
