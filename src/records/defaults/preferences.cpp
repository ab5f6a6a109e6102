// The readers and writers of the records described in preferences.hpp.

#include "records/defaults/preferences.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(GraphicsPreferencesDto);
VANTAREL_JSON_CODEC(PreferencesDto);

}  // namespace vantarel::records
