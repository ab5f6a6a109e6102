#pragma once
// Publishing this device's outbox as numbered change envelopes. An envelope is first made durable in the
// database as the one pending publication (its sequence, operation id and the outbox generations it
// covers), then written as a change file, and only once the file is confirmed by name and digest are the
// outbox rows retired. A restart between any two steps publishes the same envelope again, never another
// one under its number.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "portable/sync/sealed_documents.hpp"
#include "records/workspace/change_envelope.hpp"
#include "records/workspace/outbox.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

inline constexpr std::int64_t kMaxMutationsPerEnvelope = 512;
inline constexpr int kMaxEnvelopesPerCycle = 256;

struct PendingPublication {
    records::workspace::ChangeEnvelope envelope;
    std::vector<records::workspace::OutboxGeneration> generations;  // one per mutation, in mutation order
    RecordSeal seal;  // the envelope's digest and the canonical bytes it was taken of
    // The highest outbox queue position packed, known to the publication that built the envelope (not
    // stored with it): lets the finalisation retire the packed rows with one range delete.
    std::optional<std::int64_t> last_queue_position;
    // Also known only to that publication, written once while it was built: each mutation's payload as
    // its canonical text (empty for a tombstone), and the change file's text.
    std::vector<std::string> payload_texts;
    std::string file_text;
};

// The stored pending publication, else a new one built from at most 512 outbox rows and stored (with
// the sequence and Lamport clock it takes); none when there is nothing to publish.
Result<std::optional<PendingPublication>> build_change_publication(storage::DatabasePool& pool,
                                                                   const ActiveWorkspaceLayout& workspace);

// Writes the pending envelope's change file, or confirms the one already there, then retires what it
// covered in one transaction. PortableWorkspaceSequenceConflict when a different envelope holds its name.
Result<void> publish_pending_publication(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                         const PendingPublication& pending);

// The stored pending publication, when there is one, written or confirmed and retired; false when none
// was pending. Its failures are publish_pending_publication's.
Result<bool> complete_stored_publication(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace);

// What one publication did.
struct PublicationOutcome {
    std::uint32_t published = 0;     // envelopes finalised
    bool drained = false;            // nothing was left to publish
    bool sequence_conflict = false;  // a different envelope holds the pending one's name
};

// Builds and publishes until the outbox is empty, at most 256 envelopes. A different envelope under the
// pending one's name stops the publication there and is reported in the outcome, not as a failure: the
// synchronisation goes on applying other devices' changes and asks for attention.
Result<PublicationOutcome> publish_local_changes(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace);

// ---- for tests; defined only in builds with VANTAREL_TEST_HOOKS ----------------------------------------

enum class PublicationStep : std::uint8_t {
    PendingStored,  // the pending row is committed, no file yet
    FileConfirmed,  // the change file is in place, before the finalising transaction
    BeforeCommit,   // the finalising transaction has done its writes, before its commit
};

// Calls `hook` at each step while it lives (a test kills its process there).
class ScopedPublicationHook {
public:
    explicit ScopedPublicationHook(std::function<void(PublicationStep)> hook);
    ~ScopedPublicationHook();
    ScopedPublicationHook(const ScopedPublicationHook&) = delete;
    ScopedPublicationHook& operator=(const ScopedPublicationHook&) = delete;
};

}  // namespace vantarel::portable::sync
