#include "portable/sync/change_application.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/service.hpp"
#include "portable/envelope_checks.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/sync/incoming_merge.hpp"
#include "portable/sync/source_aliases.hpp"
#include "portable/workspace_documents.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/hex.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
namespace fs = std::filesystem;

constexpr std::string_view kIncomingRecordContext = "portable_workspace.incoming_record";

#if VANTAREL_TEST_HOOKS
std::mutex hook_mutex;
std::function<void(ApplicationStep)> active_hook;
#endif

}  // namespace

void reached_application_step(ApplicationStep step) {
#if VANTAREL_TEST_HOOKS
    std::function<void(ApplicationStep)> hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = active_hook;
    }
    if (hook) hook(step);
#else
    (void)step;
#endif
}

namespace {

struct KindKeys {
    std::string_view kind;
    std::pair<int, std::uint64_t> upsert;
    std::pair<int, std::uint64_t> tombstone;
};

constexpr KindKeys kApplicationKeys[] = {
    {"room", {1, 1}, {3, 11}},         {"source", {1, 2}, {3, 10}},
    {"segment", {1, 3}, {3, 9}},       {"preferences", {2, 0}, {0, 12}},
    {"light", {2, 4}, {0, 8}},         {"floor_line", {2, 5}, {0, 7}},
    {"cabinet", {2, 6}, {0, 6}},       {"box", {2, 7}, {0, 5}},
    {"wall_poster", {2, 8}, {0, 4}},   {"source_wall_poster", {2, 9}, {0, 3}},
    {"poster_asset", {2, 10}, {0, 2}}, {"incoming", {2, 11}, {0, 1}},
};

Result<util::Sha256Digest> envelope_hash(const ws::ChangeEnvelope& envelope) {
    if (envelope.integrity_sha256.size() > 131072) return fail(ErrorKind::InvalidWorkspaceMetadata);
    auto bytes = util::decode_hex_lower(envelope.integrity_sha256);
    util::Sha256Digest digest{};
    if (!bytes || bytes->size() != digest.size()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    std::copy(bytes->begin(), bytes->end(), digest.begin());
    return digest;
}

bool is_corrupt_input(ErrorKind kind) {
    return kind == ErrorKind::InvalidWorkspaceMetadata || kind == ErrorKind::PortableWorkspaceLimitExceeded;
}

bool dependencies_met(const ws::ChangeEnvelope& envelope, const ws::VectorClock& clocks) {
    return unmet_dependencies(envelope, clocks).empty();
}

// The outcome of a mutation's failure for the whole envelope; an error is the cycle's failure.
Result<ChangeFileOutcome> classify_incoming_mutation_error(const ws::ChangeEnvelope& envelope,
                                                           const ws::EntityMutation& mutation, CoreError error) {
    if (is_corrupt_input(error.kind())) {
        log_rejected_workspace_record(envelope, mutation.entity_kind, "corrupt_entity_metadata");
        return ChangeFileOutcome::Rejected;
    }
    if (error.kind() == ErrorKind::PortableWorkspaceSequenceConflict) {
        log_rejected_workspace_record(envelope, mutation.entity_kind, "synchronization_conflict");
        return ChangeFileOutcome::InConflict;
    }
    if (error.kind() == ErrorKind::PortableWorkspaceDependencyPending) return ChangeFileOutcome::Waiting;
    if (error.kind() == ErrorKind::Database) {
        log_rejected_workspace_record(envelope, mutation.entity_kind, "sqlite");
        if (is_constraint_failure(error)) return ChangeFileOutcome::Rejected;
        return Unexpected(std::move(error));
    }
    log_rejected_workspace_record(envelope, mutation.entity_kind, "implementation");
    return Unexpected(std::move(error));
}

}  // namespace

ws::VectorClock unmet_dependencies(const ws::ChangeEnvelope& envelope, const ws::VectorClock& clocks) {
    ws::VectorClock unmet;
    for (const auto& [device, counter] : envelope.vector_clock) {
        const std::uint64_t needed = device == envelope.device_id && counter > 0 ? counter - 1 : counter;
        const auto have = clocks.find(device);
        if ((have == clocks.end() ? 0 : have->second) < needed) unmet.emplace(device, needed);
    }
    return unmet;
}

namespace {

// The SQLite result code of a failed statement; none for any other failure.
std::optional<int> sql_result_code(const CoreError& error) {
    if (error.kind() != ErrorKind::Database || error.sql_failure() == nullptr) return std::nullopt;
    const auto& code = error.sql_failure()->result_code();
    if (!code) return std::nullopt;
    try {
        return std::stoi(*code);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// A row the schema's constraints refuse (a size preset, a rotation, a link to nothing) is the sender's
// fault and would fail every later cycle again: the envelope is rejected like any corrupt one. Busy and
// I/O failures of the database are not.
bool is_constraint_failure(const CoreError& error) {
    const std::optional<int> code = sql_result_code(error);
    return code && (*code & 0xff) == 19;
}

bool is_foreign_key_failure(const CoreError& error) {
    const std::optional<int> code = sql_result_code(error);
    return code && *code == 787;  // SQLITE_CONSTRAINT_FOREIGNKEY
}

std::pair<int, std::uint64_t> mutation_application_key(const ws::EntityMutation& mutation) {
    const bool tombstone = mutation.kind == ws::MutationKind::Tombstone;
    for (const KindKeys& keys : kApplicationKeys)
        if (keys.kind == mutation.entity_kind) return tombstone ? keys.tombstone : keys.upsert;
    return tombstone ? std::pair<int, std::uint64_t>{0, 0}
                     : std::pair<int, std::uint64_t>{2, std::numeric_limits<std::uint64_t>::max()};
}

void log_rejected_workspace_record(const ws::ChangeEnvelope& envelope, std::optional<std::string_view> entity_kind,
                                   std::string_view category) {
    const std::string details = "device_id=" + envelope.device_id + " sequence=" + std::to_string(envelope.sequence) +
                                " operation_id=" + envelope.operation_id +
                                " entity_kind=" + std::string(entity_kind.value_or("envelope")) +
                                " category=" + std::string(category);
    diagnostics::record_error_message(kIncomingRecordContext, "A portable workspace record could not be applied.",
                                      details);
}

namespace {

// What the applied operations already say of the envelope: applied (this very envelope), in conflict (its
// operation id or its device's sequence taken by another), or nothing when it is free to apply.
Result<std::optional<ChangeFileOutcome>> recorded_outcome(storage::Connection& c, const CheckedChangeFile& checked) {
    const auto conflict_or = [](CoreError error) -> Result<std::optional<ChangeFileOutcome>> {
        if (error.kind() == ErrorKind::PortableWorkspaceSequenceConflict)
            return std::optional<ChangeFileOutcome>(ChangeFileOutcome::InConflict);
        return Unexpected(std::move(error));
    };
    auto applied = find_applied_operation(c, checked.envelope, checked.hash);
    if (!applied) return conflict_or(std::move(applied).error());
    if (*applied) return std::optional<ChangeFileOutcome>(ChangeFileOutcome::AlreadyApplied);
    auto taken = find_applied_sequence(c, checked.envelope, checked.hash);
    if (!taken) return conflict_or(std::move(taken).error());
    if (*taken) return std::optional<ChangeFileOutcome>(ChangeFileOutcome::InConflict);
    return std::optional<ChangeFileOutcome>();
}

// A file in this device's own folder, under its own id, that it did not take in and whose sequence lies
// beyond what it recorded publishing: someone else's forgery. Applied, it would move the device's next
// sequence; it is rejected instead.
Result<bool> is_unrecorded_own_sequence(storage::Connection& c, const ActiveWorkspaceLayout& workspace,
                                        const ws::ChangeEnvelope& envelope) {
    if (envelope.device_id != workspace.device_id) return false;
    const auto counters = VANTAREL_TRY(storage::read_publication_counters(c, workspace.device_id));
    if (!counters) return fail(ErrorKind::CorruptData);
    const std::int64_t recorded = std::max(counters->local_sequence, counters->own_highest_sequence);
    return recorded < 0 || envelope.sequence > static_cast<std::uint64_t>(recorded);
}

// The envelope's transaction makes the classification's lookups first, silently, and an envelope whose
// dependencies are not applied yet waits; nothing is written before the envelope is known to be ready.
Result<ChangeFileOutcome> apply_checked(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                        const CheckedChangeFile& checked) {
    const ws::ChangeEnvelope& envelope = checked.envelope;
    const ws::EntityMutation* failing_mutation = nullptr;
    auto done = storage::run_in_immediate_transaction(pool, [&](storage::Connection& c) -> Result<ChangeFileOutcome> {
        // An envelope that is not applied ends the transaction with nothing written.
        const std::optional<ChangeFileOutcome> recorded = VANTAREL_TRY(recorded_outcome(c, checked));
        if (recorded) return *recorded;
        if (VANTAREL_TRY(is_unrecorded_own_sequence(c, workspace, envelope))) {
            log_rejected_workspace_record(envelope, std::nullopt, "corrupt_filename");
            return ChangeFileOutcome::Rejected;
        }
        const ws::VectorClock clocks = VANTAREL_TRY(load_device_clocks(c));
        // Not recorded, yet within what this database holds of its device: a checkpoint applied here
        // covered it. Its history may be compacted everywhere by now, so applied again it could bring
        // back what was deleted after it.
        const auto held = clocks.find(envelope.device_id);
        if (held != clocks.end() && envelope.sequence <= held->second) return ChangeFileOutcome::AlreadyApplied;
        if (!dependencies_met(envelope, clocks)) return ChangeFileOutcome::Waiting;

        // Foreign keys are checked statement by statement: the order of kinds writes parents before their
        // children and deletes children first, and deferring them by pragma would make the engine compile
        // every statement the connection keeps again, once per envelope.
        return in_portable_apply_bracket(c, [&](storage::Connection& c) -> Result<ChangeFileOutcome> {
            std::vector<const ws::EntityMutation*> order;
            order.reserve(envelope.mutations.size());
            for (const ws::EntityMutation& mutation : envelope.mutations) order.push_back(&mutation);
            std::stable_sort(order.begin(), order.end(), [](const ws::EntityMutation* a, const ws::EntityMutation* b) {
                return mutation_application_key(*a) < mutation_application_key(*b);
            });
            RoomSet rooms;
            const BoxIdSet automatic = collect_automatic_placements(envelope.mutations);
            const IncomingMutationScope scope{workspace, envelope, automatic, &rooms};
            for (const ws::EntityMutation* mutation : order) {
                auto merged = reconcile_source_aliases(c, scope, *mutation);
                if (!merged) {
                    failing_mutation = mutation;
                    return Unexpected(std::move(merged).error());
                }
            }
            reached_application_step(ApplicationStep::MutationsMerged);
            for (const std::string& room : rooms) VANTAREL_TRY(apply_box_placement_intents(c, room));
            VANTAREL_TRY(record_applied_operation(c, envelope, checked.hash));
            VANTAREL_TRY(advance_device_clock(c, envelope));
            VANTAREL_TRY(note_applied_peer_envelope(c, workspace, envelope));
            reached_application_step(ApplicationStep::BeforeCommit);
            return ChangeFileOutcome::Applied;
        });
    });
    if (done) return *done;
    if (failing_mutation != nullptr)
        return classify_incoming_mutation_error(envelope, *failing_mutation, std::move(done).error());
    // A commit refused by a constraint is the envelope's own fault too.
    if (is_constraint_failure(done.error())) {
        log_rejected_workspace_record(envelope, std::nullopt, "sqlite");
        return ChangeFileOutcome::Rejected;
    }
    return Unexpected(std::move(done).error());
}

}  // namespace

Result<std::optional<CheckedChangeFile>> read_change_file(const ActiveWorkspaceLayout& workspace,
                                                          const fs::path& path) {
    std::size_t bytes = 0;
    auto read = read_envelope_file_bounded(path, kChangeFileCap, &bytes);
    if (!read) {
        if (is_corrupt_input(read.error().kind())) return std::optional<CheckedChangeFile>();
        return Unexpected(std::move(read).error());
    }
    if (!validate_change_envelope(*read, workspace.workspace_id) || !verify_change_file_location(path, *read))
        return std::optional<CheckedChangeFile>();
    auto hash = envelope_hash(*read);
    if (!hash) return std::optional<CheckedChangeFile>();
    return std::optional<CheckedChangeFile>(CheckedChangeFile{std::move(*read), *hash, bytes});
}

void report_rejected_change_file(const ActiveWorkspaceLayout& workspace, const fs::path& path) {
    if (path.parent_path().filename() != workspace.device_id) return;
    diagnostics::record_error_message(
        kIncomingRecordContext, "A corrupt portable workspace record was rejected.",
        "device_id=" + workspace.device_id + " entity_kind=envelope category=corrupt_filename");
}

Result<ChangeFileOutcome> take_in_change_file(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                              const fs::path& path) {
    const std::optional<CheckedChangeFile> checked = VANTAREL_TRY(read_change_file(workspace, path));
    if (!checked) {
        report_rejected_change_file(workspace, path);
        return ChangeFileOutcome::Rejected;
    }
    return take_in_change_file(pool, workspace, *checked);
}

Result<ChangeFileOutcome> take_in_change_file(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                              const CheckedChangeFile& file) {
    return apply_checked(pool, workspace, file);
}

#if VANTAREL_TEST_HOOKS
ScopedApplicationHook::ScopedApplicationHook(std::function<void(ApplicationStep)> hook) {
    std::lock_guard lock(hook_mutex);
    active_hook = std::move(hook);
}
ScopedApplicationHook::~ScopedApplicationHook() {
    std::lock_guard lock(hook_mutex);
    active_hook = nullptr;
}
#endif

}  // namespace vantarel::portable::sync
