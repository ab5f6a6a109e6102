// The readers and writers of the records described in workspace_session.hpp.

#include "records/commands/workspace_session.hpp"

#include "json/codec.hpp"

namespace vantarel::records {

VANTAREL_JSON_CODEC(WorkspaceItemCreateInput);
VANTAREL_JSON_CODEC(WorkspaceItemUpdateInput);
VANTAREL_JSON_CODEC(WorkspaceTransformUpdateInput);
VANTAREL_JSON_CODEC(WorkspaceItemDto);
VANTAREL_JSON_CODEC(WorkspaceSessionDto);
VANTAREL_JSON_CODEC(RecoveryDraftDto);

}  // namespace vantarel::records
