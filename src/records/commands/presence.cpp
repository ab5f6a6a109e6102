/*
 * Defines the two list orderings and the JSON codecs of the presence records. Both orderings
 * return false when all compared keys are equal, as std::sort requires of its comparator.
 */
#include "records/commands/presence.hpp"

namespace vantarel::records {

// An Active device seen at 100 comes before an Away one seen at 900, because time counts only
// within one status.
bool presence_listed_before(const DevicePresenceEntryDto& a, const DevicePresenceEntryDto& b) {
    if (a.status != b.status) return a.status < b.status;
    if (a.last_seen_at != b.last_seen_at) return a.last_seen_at > b.last_seen_at;
    return a.device_ref < b.device_ref;
}

// A session saved at 900 comes before one saved at 100.
bool session_listed_before(const PortableSessionSummaryDto& a, const PortableSessionSummaryDto& b) {
    if (a.saved_at != b.saved_at) return a.saved_at > b.saved_at;
    return a.session_ref < b.session_ref;
}

}  // namespace vantarel::records

namespace vantarel::records {

VANTAREL_JSON_CODEC(DevicePresenceUpdateInput);
VANTAREL_JSON_CODEC(DevicePresenceEntryDto);
VANTAREL_JSON_CODEC(DevicePresenceListDto);
VANTAREL_JSON_CODEC(DevicePresenceSettingsDto);
VANTAREL_JSON_CODEC(PortableSessionSummaryDto);
VANTAREL_JSON_CODEC(PortableSessionListDto);
VANTAREL_JSON_CODEC(WorkspaceSyncWaitDto);
VANTAREL_JSON_CODEC(WorkspaceSyncStatusDto);
VANTAREL_JSON_CODEC(PortableSyncResultDto);
VANTAREL_JSON_CODEC(WorkspaceSelectionDto);

}  // namespace vantarel::records
