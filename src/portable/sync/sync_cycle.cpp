#include "portable/sync/sync_cycle.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "portable/sync/change_application.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/sync_state/sync_status_reads.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
using records::WorkspaceSyncState;

Result<std::int64_t> count(storage::DatabasePool& pool, std::string_view sql) {
    auto counted = pool.run([&](storage::Connection& c) -> storage::SqlResult<std::int64_t> {
        auto statement = c.prepare(sql);
        if (!statement) return Unexpected(std::move(statement).error());
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        return statement->column_int64(0);
    });
    if (!counted) return Unexpected(CoreError::database(std::move(counted).error()));
    return *counted;
}

struct PublicationResult {
    std::uint64_t published = 0;
    bool drained = false;
    bool conflict = false;  // a different envelope holds the name of the pending one
};

Result<PublicationResult> publish(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    PublicationResult out;
    for (int i = 0; i < kMaxEnvelopesPerCycle; ++i) {
        std::optional<PendingPublication> pending = VANTAREL_TRY(build_change_publication(pool, workspace));
        if (!pending) {
            out.drained = true;
            return out;
        }
        auto published = publish_pending_publication(pool, workspace, *pending);
        if (!published) {
            // Another envelope under this device's number: publication stops, application goes on, and
            // the status asks for attention.
            if (published.error().kind() == ErrorKind::PortableWorkspaceSequenceConflict) {
                out.conflict = true;
                return out;
            }
            return Unexpected(std::move(published).error());
        }
        ++out.published;
    }
    return out;
}

}  // namespace

Result<records::PortableSyncResultDto> apply_incoming_changes(storage::DatabasePool& pool,
                                                              const ActiveWorkspaceLayout& workspace) {
    VANTAREL_TRY(prepare_workspace_metadata_layout(workspace.managed_root, workspace.device_id));
    const records::workspace::WorkspaceManifest manifest = VANTAREL_TRY(read_workspace_manifest(workspace.managed_root));
    if (manifest.workspace_id != workspace.workspace_id) {
        VANTAREL_TRY(storage::write_portable_sync_status(pool, WorkspaceSyncState::WorkspaceMetadataIsInvalid,
                                                         std::string("workspace_id")));
        return fail(ErrorKind::WorkspaceIdentityMismatch);
    }
    VANTAREL_TRY(storage::write_portable_sync_status(pool, WorkspaceSyncState::PublishingChanges, std::nullopt));
    const PublicationResult publication = VANTAREL_TRY(publish(pool, workspace));

    VANTAREL_TRY(storage::write_portable_sync_status(pool, WorkspaceSyncState::ApplyingChanges, std::nullopt));
    std::vector<fs::path> pass = VANTAREL_TRY(list_change_files(workspace));
    std::uint64_t applied = 0;
    std::uint64_t skipped = 0;
    bool rejected_seen = false;
    bool conflict_seen = publication.conflict;
    std::vector<fs::path> waiting;
    for (;;) {
        bool progress = false;
        for (const fs::path& path : pass) {
            ChangeFileOutcome outcome = VANTAREL_TRY(classify_change_file(pool, workspace, path));
            if (outcome == ChangeFileOutcome::Ready) outcome = VANTAREL_TRY(apply_change_envelope(pool, workspace, path));
            switch (outcome) {
                case ChangeFileOutcome::Applied:
                    ++applied;
                    progress = true;
                    break;
                case ChangeFileOutcome::Waiting: waiting.push_back(path); break;
                case ChangeFileOutcome::Rejected:
                    rejected_seen = true;
                    ++skipped;
                    break;
                case ChangeFileOutcome::InConflict:
                    conflict_seen = true;
                    ++skipped;
                    break;
                case ChangeFileOutcome::AlreadyApplied:
                case ChangeFileOutcome::Ready: ++skipped; break;
            }
        }
        if (waiting.empty() || !progress) break;
        pass = std::move(waiting);
        waiting.clear();
    }
    const std::uint64_t waiting_count = waiting.size();
    skipped += waiting_count;

    VANTAREL_TRY(write_workspace_checkpoint(pool, workspace, false));
    const std::int64_t unresolved = VANTAREL_TRY(count(pool, "SELECT COUNT(*) FROM sync_conflicts WHERE resolved_at IS NULL"));
    const std::int64_t unavailable =
        VANTAREL_TRY(count(pool, "SELECT COUNT(*) FROM portable_source_bindings WHERE available = 0"));
    const std::optional<std::string> waiting_code =
        waiting_count > 0 ? std::optional<std::string>("waiting_for_dependencies") : std::nullopt;
    WorkspaceSyncState status = WorkspaceSyncState::PublishingChanges;
    std::optional<std::string> code;
    if (rejected_seen) {
        status = WorkspaceSyncState::WorkspaceMetadataIsInvalid;
        code = "invalid_change";
    } else if (conflict_seen) {
        status = WorkspaceSyncState::ConflictRequiresAttention;
        code = "sequence_conflict";
    } else if (unresolved > 0) {
        status = WorkspaceSyncState::ConflictRequiresAttention;
        code = waiting_code;
    } else if (unavailable > 0) {
        status = WorkspaceSyncState::WaitingForLocallyAvailableFiles;
        code = waiting_code;
    } else if (waiting_count > 0) {
        status = WorkspaceSyncState::ApplyingChanges;
        code = waiting_code;
    } else if (publication.drained) {
        status = WorkspaceSyncState::UpToDate;
    }
    VANTAREL_TRY(storage::write_portable_sync_status(pool, status, code));

    records::PortableSyncResultDto result;
    result.workspace = VANTAREL_TRY(storage::read_portable_sync_status(pool, workspace));
    result.published_operations = publication.published;
    result.applied_operations = applied;
    result.skipped_records = skipped;
    return result;
}

}  // namespace vantarel::portable::sync
