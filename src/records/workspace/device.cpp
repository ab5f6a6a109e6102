// The readers and writers of the records described in device.hpp.

#include "records/workspace/device.hpp"

#include "json/codec.hpp"

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(DeviceRecord);
VANTAREL_JSON_CODEC(WorkspaceDeviceClaim);
VANTAREL_JSON_CODEC(DeviceProfileRecord);

}  // namespace vantarel::records::workspace
