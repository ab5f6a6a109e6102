// The readers and writers of the records described in selection_inputs.hpp.

#include "records/commands/selection_inputs.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(BoxSelectionDto);
VANTAREL_JSON_CODEC(PlanSegmentInput);
VANTAREL_JSON_CODEC(PlanElementSelectionDto);
VANTAREL_JSON_CODEC(ManagedEntrySelectionDto);
VANTAREL_JSON_CODEC(AppPortalBoundsDto);

}  // namespace vantarel::records
