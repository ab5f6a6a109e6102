#pragma once
// One listed change file of another device (or this device's own), taken in: a classification that
// writes nothing says whether it is corrupt, already applied, in conflict with the applied operations,
// waiting for changes not applied yet, or ready; a ready envelope is then applied whole in one
// transaction, its mutations in a fixed order of kinds, and recorded as applied.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/change_envelope.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {

enum class ChangeFileOutcome : std::uint8_t { Ready, Applied, AlreadyApplied, Rejected, InConflict, Waiting };

// A change file read and checked once: its envelope, the digest its integrity text names and the size of
// the file.
struct CheckedChangeFile {
    records::workspace::ChangeEnvelope envelope;
    util::Sha256Digest hash{};
    std::size_t bytes = 0;
};

// The read and checks of the classification: none when the file is corrupt (rejected), the read's
// failure otherwise. Logs nothing: the classification rejects silently, and a cycle reads each file once
// for its classification and its application together.
Result<std::optional<CheckedChangeFile>> read_change_file(const ActiveWorkspaceLayout& workspace,
                                                          const std::filesystem::path& path);

// Both steps on one read of the file, in one transaction: its classification and, when that is Ready, its
// application. The classification's lookups come first and write nothing; only a ready envelope raises
// the outbox suppression and writes. Its outcome is never Ready. Failures other than the outcomes (a read
// error, a database error) are errors: the cycle ends with them.
Result<ChangeFileOutcome> take_in_change_file(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                              const std::filesystem::path& path);
// The same on a file read_change_file has read already.
Result<ChangeFileOutcome> take_in_change_file(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                              const CheckedChangeFile& file);

// A file that read_change_file rejected: one in this device's own folder is a name it did not write
// (every file it writes reads back), so it is logged as hostile; elsewhere the rejection stays silent.
void report_rejected_change_file(const ActiveWorkspaceLayout& workspace, const std::filesystem::path& path);

// The gap rule: every device's changes the sender had taken in must be here, and the sender's own
// previous sequence. Per device whose changes are not all here yet, the highest sequence needed.
records::workspace::VectorClock unmet_dependencies(const records::workspace::ChangeEnvelope& envelope,
                                                   const records::workspace::VectorClock& clocks);

// A row the schema's constraints refuse (a size preset, a rotation, a link to nothing): the sender's fault,
// which fails every later attempt again. Busy and I/O failures of the database are not.
bool is_constraint_failure(const CoreError& error);
// Of those, a row that names a parent row that is not there (or a parent deleted under a child).
bool is_foreign_key_failure(const CoreError& error);

// The order in which an envelope's mutations are applied: deletions of dependent kinds, then rooms,
// sources and segments, then the other upserts, then deletions of segments, sources and rooms.
std::pair<int, std::uint64_t> mutation_application_key(const records::workspace::EntityMutation& mutation);

// The one log record of a rejected incoming record (context "portable_workspace.incoming_record").
void log_rejected_workspace_record(const records::workspace::ChangeEnvelope& envelope,
                                   std::optional<std::string_view> entity_kind, std::string_view category);

// ---- for tests; defined only in builds with VANTAREL_TEST_HOOKS ----------------------------------------

enum class ApplicationStep : std::uint8_t {
    MutationsMerged,         // inside the envelope's transaction, every mutation merged, rooms not yet placed
    BeforeCommit,            // inside it, recorded as applied and the clock advanced
    SourcesRekeyed,          // inside a source repair's transaction, every source of the page re-keyed
    PlacementsRepaired,      // inside it, the placements given their kinds and ids, before the commit
    CheckpointApplied,       // inside the seeding transaction, every entity applied, before the commit
    ProjectionReset,         // the joining reset committed, its first pass not begun
    PlacementsMaterialised,  // inside an envelope's transaction, one room's boxes placed anew
};

// Tells the hook that `step` is reached; nothing in other builds.
void reached_application_step(ApplicationStep step);

// Calls `hook` at each step while it lives (a test kills its process there).
class ScopedApplicationHook {
public:
    explicit ScopedApplicationHook(std::function<void(ApplicationStep)> hook);
    ~ScopedApplicationHook();
    ScopedApplicationHook(const ScopedApplicationHook&) = delete;
    ScopedApplicationHook& operator=(const ScopedApplicationHook&) = delete;
};

}  // namespace vantarel::portable::sync
