// The readers and writers of the records described in permissions.hpp.

#include "records/package/permissions.hpp"

#include "json/codec.hpp"

namespace vantarel::records::package {

VANTAREL_JSON_CODEC(WorldPermissionsBlueprint);
VANTAREL_JSON_CODEC(WorldSafetyBlueprint);

}  // namespace vantarel::records::package
