// The readers and writers of the records described in metadata.hpp.

#include "records/package/metadata.hpp"

#include "json/codec.hpp"

namespace vantarel::records::package {

VANTAREL_JSON_CODEC(WorldMetadataBlueprint);

}  // namespace vantarel::records::package
