#pragma once
// Opening the synchronisation state at start-up: the workspace's folders, a healthy database, the one
// identity row that binds the database to this workspace, a database without history seeded from the
// best checkpoint, and a new database joining a workspace that already holds other devices' changes
// emptied and rebuilt from them before the first world is shown.

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "portable/sync/placement_aliases.hpp"
#include "records/workspace/checkpoint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// CorruptData when the database's quick integrity check does not answer "ok"; WorkspaceIdentityMismatch when the
// database belongs to another workspace; the errors of the folders, of a checkpoint and of the first pass.
Result<void> open_portable_workspace(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                     bool database_existed);

// Replaces the local projection by the checkpoint's entities in one transaction; the outbox is emptied
// and the checkpoint's clocks taken in. `bind_identity`: the workspace's identity row is written in the
// same transaction (a database new to the workspace).
Result<void> apply_workspace_checkpoint(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        const records::workspace::WorkspaceCheckpoint& checkpoint, bool bind_identity);

// A checkpoint's boxes that say no placement kind: of those made by the same operation as their managed
// source below the workspace folder, the smallest id per source is its automatic placement.
BoxIdSet checkpoint_automatic_placements(const std::vector<records::workspace::CheckpointEntity>& entities);

// The envelope one version of a checkpoint arrives in: the version's key, the checkpoint's clock (what
// the version had seen lies within it), and `mutation`.
records::workspace::ChangeEnvelope checkpoint_entity_envelope(const ActiveWorkspaceLayout& workspace,
                                                              const records::workspace::WorkspaceCheckpoint& checkpoint,
                                                              const records::workspace::CheckpointEntity& version,
                                                              records::workspace::EntityMutation mutation);

// True when this device published nothing for longer than the retention window, so that the others may
// have stopped counting it (a device that never published counts as such).
Result<bool> away_past_retention_window(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace);

// A device left behind (`away`: unseen past the retention window, so the others may have removed change
// files it has not applied; for any other device a missing file is one still on its way) starts again from
// the best checkpoint that covers what is gone: its history is forgotten, the projection replaced, and its
// own changes after the checkpoint are applied again from its folder like any other device's. Its own
// unpublished changes would be lost, so only with an empty outbox; true when it did. The errors of the
// folders, of the checkpoint and of its application.
Result<bool> reseed_if_left_behind(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace, bool away);

}  // namespace vantarel::portable::sync
