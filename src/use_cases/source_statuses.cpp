/*
 * Answers source statuses in three phases: read the rows, probe the disk on worker threads, then
 * write and answer. read_references turns ids into ProbeJobs, probe turns each job into a
 * ProbeOutcome that names the write it needs, and write_outcome carries that out. The workers get
 * no database connection; they share the jobs, the managed root and the relocator by reference, so
 * these must outlive every batch. The answer is built after the writes, because a write can still
 * change an outcome's status.
 */
#include "use_cases/source_statuses.hpp"

#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "json/describe.hpp"
#include "managed_fs/managed_paths.hpp"
#include "platform/source_probe.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "util/bytes.hpp"

namespace vantarel::use_cases {

// The rows these calls read and write.
using namespace storage;

namespace {

namespace fs = std::filesystem;

// What one worker needs to know about a source, held by value so that it stays valid after the
// read's connection is given back.
struct ProbeJob {
    std::string source_id;
    fs::path path;
    platform::SourceProbeRequest request;
    bool managed = false;
};

// The write an outcome calls for: the status alone, the status with a fresh identity, or a new
// place with a raised revision.
enum class Action { StatusOnly, IdentityUpgrade, Relocation };

// `identity` and `moved` are filled only for the action named beside them; write_outcome reads
// `moved` without a check for a Relocation.
struct ProbeOutcome {
    std::string source_id;
    Action action = Action::StatusOnly;
    records::SourceStatus status = records::SourceStatus::Missing;
    std::vector<std::uint8_t> identity;  // IdentityUpgrade
    std::optional<SourceLocator> moved;  // Relocation
    bool managed = false;
};

// One pair for each row read, but one job for each distinct source: two boxes on the same file
// give two pairs and one probe.
struct References {
    std::vector<std::pair<std::string, std::string>> pairs;  // reference id, source id
    std::vector<ProbeJob> jobs;
};

// An unknown source kind or an undecodable locator fails the whole read, so no source is probed on
// partial data.
Result<References> read_references(Connection& c, const std::vector<std::string>& ids) {
    References out;
    std::set<std::string, std::less<>> seen;
    for (ReferencedSourceRow& row : VANTAREL_TRY(read_referenced_sources(c, ids))) {
        out.pairs.emplace_back(std::move(row.reference_id), row.source_id);
        const std::string& source_id = out.pairs.back().second;
        // The pair is already stored at this point; only the second probe of the same source is
        // skipped.
        if (seen.count(source_id)) continue;
        const std::string& kind = row.source_kind;
        if (kind != "file" && kind != "directory") return fail(ErrorKind::CorruptData);
        seen.insert(source_id);
        ProbeJob job;
        job.source_id = source_id;
        // Decoded before the platform and locator are moved into the request below, which would
        // leave nothing to decode.
        job.path = VANTAREL_TRY(decode_native_locator(row.platform, row.locator));
        job.request.source_id = source_id;
        job.request.is_folder = kind == "directory";
        job.request.platform = std::move(row.platform);
        job.request.native_locator = std::move(row.locator);
        job.request.identity_kind = std::move(row.identity_kind);
        job.request.identity_value = std::move(row.identity_value);
        job.managed = row.managed;
        out.jobs.push_back(std::move(job));
    }
    return out;
}

// Runs on a worker thread and writes nothing. Each early return keeps the probed status, so a
// source that cannot be followed is still answered.
ProbeOutcome probe(const ProbeJob& job, const std::optional<fs::path>& managed_root,
                   const platform::SourceRelocator& relocate) {
    ProbeOutcome outcome{job.source_id, Action::StatusOnly, records::SourceStatus::Missing, {},
                         std::nullopt,  job.managed};
    const platform::SourceProbeResult probed = platform::probe_source_status(job.request);
    outcome.status = probed.status;
    if (probed.check == platform::SourceCheck::Same) {
        // Found where it was: record its current identity when the stored one differs (or was never read).
        if (probed.observed_identity && (job.request.identity_kind != platform::kLinuxIdentityKind ||
                                         job.request.identity_value != probed.observed_identity)) {
            outcome.action = Action::IdentityUpgrade;
            outcome.identity = *probed.observed_identity;
        }
        return outcome;
    }
    // Only an item that is gone from its place is looked for elsewhere; other results keep their
    // status. An empty relocator turns following off.
    if (probed.check != platform::SourceCheck::Gone || !relocate) return outcome;

    auto moved = relocate(platform::RelocationQuery{job.path, !job.request.is_folder, job.request.identity_kind,
                                                    job.request.identity_value});
    if (!moved) return outcome;
    if (job.managed) {
        // A managed source is only followed while it stays inside the workspace.
        if (!managed_root || !managed_fs::check_managed_path(*managed_root, moved->native_locator)) return outcome;
    }
    outcome.status = records::SourceStatus::Available;
    outcome.action = Action::Relocation;
    outcome.moved = std::move(moved);
    return outcome;
}

Result<void> write_status(Connection& c, const ProbeOutcome& outcome, std::int64_t now) {
    const bool seen = outcome.status == records::SourceStatus::Available;
    return record_source_status(c, outcome.source_id, json::wire_name(outcome.status),
                                seen ? std::optional<std::int64_t>(now) : std::nullopt);
}

// Takes the outcome by reference to change it: a relocation that cannot be recorded becomes a
// plain missing status, which the caller then reads for its answer.
Result<void> write_outcome(Connection& c, ProbeOutcome& outcome, std::int64_t now) {
    switch (outcome.action) {
    case Action::StatusOnly: return write_status(c, outcome, now);
    case Action::IdentityUpgrade: {
        // Quiet as a status is: the revision and the update time stay.
        SourceRowChange change;
        change.id = outcome.source_id;
        change.identity = SourceIdentity{std::string(platform::kLinuxIdentityKind), outcome.identity};
        change.status = "available";
        change.last_seen_at = now;
        // Only an error stops the call here; unlike for a relocation, the returned flag is not
        // looked at.
        VANTAREL_TRY(change_source_row(c, change));
        return {};
    }
    case Action::Relocation: break;
    }
    const SourceLocator& moved = *outcome.moved;
    // The source's own id is passed along so that its own row does not count as a clash.
    if (VANTAREL_TRY(find_source_id_at_locator(c, moved.locator_hash, outcome.source_id))) {
        // The new path is already another source: leave both as they are and report this one missing.
        outcome.action = Action::StatusOnly;
        outcome.status = records::SourceStatus::Missing;
        return write_status(c, outcome, now);
    }
    SourceRowChange change;
    change.id = outcome.source_id;
    change.place = SourcePlace{moved.platform, moved.native_locator, moved.locator_hash};
    change.identity = SourceIdentity{moved.identity_kind, util::as_bytes(moved.identity_value)};
    change.status = "available";
    change.last_seen_at = now;
    change.updated_at = now;
    change.raise_revision = true;
    change.only_if_managed = outcome.managed;
    // A row that was not changed, for instance because the managed condition no longer held, fails
    // the call instead of answering a move that was not stored.
    if (!VANTAREL_TRY(change_source_row(c, change))) return fail(ErrorKind::RevisionConflict);
    return {};
}

}  // namespace

// Rounds up twice, so the last batch may be short and there may be fewer than eight. Nine jobs
// give a size of (9 + 7) / 8 = 2 and a count of (9 + 1) / 2 = 5. Zero jobs return early, since
// `wanted` would be a zero divisor.
ProbeBatching probe_batching(std::size_t jobs) {
    if (jobs == 0) return {};
    const std::size_t wanted = std::min(jobs, kMaxProbeBatches);
    const std::size_t size = (jobs + wanted - 1) / wanted;
    return {(jobs + size - 1) / size, size};
}

Result<std::vector<records::SourceStatusEntryDto>> refresh_source_statuses(
    const LocalState& state, const std::vector<std::string>& reference_ids, const platform::SourceRelocator& relocate) {
    // Taken once, so that all rows written by this call carry the same time.
    const std::int64_t now = now_unix_millis();
    if (reference_ids.size() > kMaxStatusReferences) return fail(ErrorKind::InvalidPosition);
    std::vector<std::string> unique;
    // The views point into the caller's vector, which does not change here; views into `unique`
    // could dangle when it grows.
    std::set<std::string_view> seen;
    for (const std::string& id : reference_ids)
        if (seen.insert(id).second) unique.push_back(id);
    if (unique.empty()) return std::vector<records::SourceStatusEntryDto>();

    DatabasePool& pool = *state.database;
    // Two results are nested: the outer one is the database's failure, the inner one is
    // read_references' own error.
    auto read =
        pool.run([&unique](Connection& c) -> SqlResult<Result<References>> { return read_references(c, unique); });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    References references = VANTAREL_TRY(std::move(*read));

    // Probe off the calling task, in at most eight batches started before any is awaited.
    const ProbeBatching batching = probe_batching(references.jobs.size());
    std::vector<std::future<std::vector<ProbeOutcome>>> batches;
    const std::optional<fs::path> managed_root = state.managed_root;
    for (std::size_t b = 0; b < batching.count; ++b) {
        const std::size_t first = b * batching.size;
        const std::size_t last = std::min(first + batching.size, references.jobs.size());
        if (first >= last) break;
        try {
            // An explicit async launch starts the work at once; a deferred one would run the
            // batches one by one on this thread at get().
            batches.push_back(std::async(std::launch::async, [&references, &managed_root, &relocate, first, last] {
                std::vector<ProbeOutcome> out;
                for (std::size_t i = first; i < last; ++i)
                    out.push_back(probe(references.jobs[i], managed_root, relocate));
                return out;
            }));
        } catch (...) {
            // The started workers still use `managed_root`, which is destroyed before `batches`,
            // so they must finish before this returns.
            for (auto& started : batches) started.wait();
            return fail(ErrorKind::SourceUnavailable);
        }
    }
    std::vector<ProbeOutcome> outcomes;
    bool complete = true;
    for (auto& batch : batches) {
        try {
            // get() rethrows what a worker threw. The loop still collects the other batches, then
            // the call fails with nothing written.
            for (ProbeOutcome& outcome : batch.get()) outcomes.push_back(std::move(outcome));
        } catch (...) {
            complete = false;
        }
    }
    if (!complete) return fail(ErrorKind::SourceUnavailable);

    if (!outcomes.empty()) {
        VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<void> {
            for (ProbeOutcome& outcome : outcomes) VANTAREL_TRY(write_outcome(c, outcome, now));
            return {};
        }));
    }

    std::map<std::string, records::SourceStatus, std::less<>> final_status;
    for (const ProbeOutcome& outcome : outcomes) final_status[outcome.source_id] = outcome.status;
    std::vector<records::SourceStatusEntryDto> answer;
    answer.reserve(references.pairs.size());
    // Every paired source had a job and so has an entry here; references that share a source get
    // the same status.
    for (const auto& [reference, source] : references.pairs) answer.push_back({reference, final_status[source]});
    return answer;
}

}  // namespace vantarel::use_cases
