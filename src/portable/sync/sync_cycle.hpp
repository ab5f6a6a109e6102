#pragma once
// One synchronisation cycle: this device's pending changes are published as change files, then every
// device's change files are read and the envelopes not yet applied here are applied, those waiting for
// others retried while a pass makes progress; a checkpoint is offered, history every device has passed
// is compacted, and the status recorded.
// The caller holds both synchronisation locks; nothing here takes the write gate.

#include <functional>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/commands/presence.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// WorkspaceIdentityMismatch when the folder's manifest names another workspace; the errors of the
// folder, of publishing, of listing, of a change file that fails other than as rejected, in conflict or
// waiting, of the checkpoint and of the compaction.
// `envelope_committed` is called after each applied envelope's commit (the undo of a local edit must
// not reach over it).
Result<records::PortableSyncResultDto> apply_incoming_changes(storage::DatabasePool& pool,
                                                              const ActiveWorkspaceLayout& workspace,
                                                              const std::function<void()>& envelope_committed = {});

}  // namespace vantarel::portable::sync
