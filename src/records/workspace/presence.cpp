// The readers and writers of the records described in presence.hpp.

#include "records/workspace/presence.hpp"

#include "json/codec.hpp"

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(LocalPresenceSettings);
VANTAREL_JSON_CODEC(PresenceRecord);

}  // namespace vantarel::records::workspace
