#include "portable/sync/change_publication.hpp"

#include <charconv>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json/number.hpp"
#include "json/text_reader.hpp"
#include "json/writer.hpp"
#include "platform/source_locators.hpp"
#include "portable/envelope_checks.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/device_clocks.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/entity_versions.hpp"
#include "portable/sync/outbox.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/poster_assets.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/canonical_text.hpp"
#include "rules/portable_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using storage::Connection;

// Sequences and Lamport clocks stay exact in every reader of the envelope's digest.
constexpr auto kLargestCounter = static_cast<std::int64_t>(json::kLargestExactInteger);

#if VANTAREL_TEST_HOOKS
std::mutex publication_hook_mutex;
std::function<void(PublicationStep)> active_publication_hook;
#endif

void reached(PublicationStep step) {
#if VANTAREL_TEST_HOOKS
    std::function<void(PublicationStep)> hook;
    {
        std::lock_guard lock(publication_hook_mutex);
        hook = active_publication_hook;
    }
    if (hook) hook(step);
#else
    (void)step;
#endif
}

// The payload of a source: its name and kind, and where it lies when that is below the workspace root.
// The native locator itself never travels.
Result<std::optional<json::Document>> source_payload(Connection& connection, const ActiveWorkspaceLayout& workspace,
                                                     std::string_view source_id) {
    const auto row = VANTAREL_TRY(storage::read_portable_source_description(connection, source_id));
    if (!row) return std::optional<json::Document>();
    const fs::path path = VANTAREL_TRY(platform::decode_native_locator(row->platform, row->locator_native));
    json::Document doc;
    json::Value binding = object_of(doc, {{"kind", string_in(doc, "external")}});
    if (auto relative = rules::encode_workspace_relative_path(workspace.managed_root, path)) {
        const std::string text = json::to_canonical(*relative, json::NonFinite::Fail).value();
        const json::Document encoded = VANTAREL_TRY(parse_payload_json(text));
        binding = object_of(
            doc, {{"kind", string_in(doc, "workspace_relative")}, {"relativePath", doc.import(encoded.root())}});
    }
    doc.set_root(object_of(doc, {
                                    {"id", string_in(doc, source_id)},
                                    {"portableSourceId", string_in(doc, source_id)},
                                    {"portableIdentityVersion", json::Value::integer(1)},
                                    {"displayName", string_in(doc, row->display_name)},
                                    {"sourceKind", string_in(doc, row->source_kind)},
                                    {"managed", json::Value::boolean(row->managed)},
                                    {"binding", binding},
                                }));
    return std::optional<json::Document>(std::move(doc));
}

Result<std::optional<json::Document>> payload_of(Connection& connection, EntityPayloadReader& reader,
                                                 PosterAssetPublisher& assets, const ActiveWorkspaceLayout& workspace,
                                                 const OutboxEntry& entry) {
    if (entry.entity_kind == "source") return source_payload(connection, workspace, entry.entity_id);
    if (entry.entity_kind == "poster_asset") return assets.publish(entry.entity_id);
    return reader.read(entry.entity_kind, entry.entity_id);
}

Result<std::optional<PendingPublication>> stored_pending(storage::DatabasePool& pool,
                                                         const ActiveWorkspaceLayout& workspace) {
    return storage::run_in_deferred_transaction(
        pool, [&](Connection& connection) -> Result<std::optional<PendingPublication>> {
            const auto row = VANTAREL_TRY(storage::read_pending_publication(connection));
            if (!row) return std::optional<PendingPublication>();
            auto envelope = ws::read_strict_text<ws::ChangeEnvelope>(row->envelope_json);
            if (!envelope) return fail(ErrorKind::InvalidWorkspaceMetadata);
            auto generations = ws::parse_outbox_generations_json(row->outbox_generations_json);
            if (!generations) return fail(ErrorKind::InvalidWorkspaceMetadata);
            RecordSeal seal = VANTAREL_TRY(seal_of(*envelope));
            VANTAREL_TRY(validate_change_envelope(*envelope, workspace.workspace_id, seal.digest));
            return std::optional<PendingPublication>(PendingPublication{
                std::move(*envelope), std::move(*generations), std::move(seal), std::nullopt, {}, {}});
        });
}

Result<std::optional<PendingPublication>> build_new(Connection& connection, const ActiveWorkspaceLayout& workspace,
                                                    LayoutChecks& checks) {
    std::vector<OutboxEntry> entries = VANTAREL_TRY(read_outbox_entries(connection, kMaxMutationsPerEnvelope));
    if (entries.empty()) return std::optional<PendingPublication>();

    PendingPublication pending;
    pending.envelope.mutations.reserve(entries.size());
    pending.generations.reserve(entries.size());
    pending.payload_texts.reserve(entries.size());
    // Whether each payload's canonical text is also its compact one, which the stored form then copies.
    std::vector<bool> compact_alike;
    compact_alike.reserve(entries.size());
    EntityPayloadReader reader(connection);
    PosterAssetPublisher assets(connection, workspace, checks);
    for (OutboxEntry& entry : entries) {
        ws::EntityMutation mutation{ws::MutationKind::Tombstone, entry.entity_kind, entry.entity_id, std::nullopt};
        if (!entry.tombstone) {
            VANTAREL_TRY(is_valid_utf8_short(entry.entity_id));
            if (auto payload = VANTAREL_TRY(payload_of(connection, reader, assets, workspace, entry))) {
                mutation.kind = ws::MutationKind::Upsert;
                mutation.payload = json::Tree(std::move(*payload));
            }
        }
        // Written once: the seal, the version row and a box's intent all take this text.
        std::string payload_text;
        bool alike = false;
        if (mutation.payload) {
            auto text = json::to_canonical(mutation.payload->value(), &alike);
            if (!text) return fail(ErrorKind::InvalidWorkspaceMetadata);
            payload_text = std::move(text).value();
        }
        pending.payload_texts.push_back(std::move(payload_text));
        compact_alike.push_back(alike);
        pending.envelope.mutations.push_back(std::move(mutation));
        // The entry's last use: its id moves into the list of what the envelope covers.
        pending.generations.push_back({entry.entity_kind, std::move(entry.entity_id), entry.generation});
    }
    pending.last_queue_position = entries.back().queue_position;
    VANTAREL_TRY(assets.make_durable());

    const auto counters = VANTAREL_TRY(storage::read_publication_counters(connection, workspace.device_id));
    if (!counters) return fail(ErrorKind::CorruptData);
    const std::int64_t local_sequence = counters->local_sequence;
    const std::int64_t stored_lamport = counters->lamport_clock;
    const std::int64_t own_clock = counters->own_highest_sequence;
    // The next sequence follows only what this device recorded publishing (or took in of its own files):
    // never a name someone else left in its folder.
    const std::int64_t last = std::max(local_sequence, own_clock);
    if (last >= kLargestCounter) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    const std::int64_t sequence = last + 1;
    // The Lamport clock stops at the largest exact integer: a tie there is still ordered by the device id.
    const std::int64_t lamport_base = std::max(counters->highest_device_lamport, stored_lamport);
    const std::int64_t lamport = lamport_base >= kLargestCounter ? kLargestCounter : lamport_base + 1;

    ws::ChangeEnvelope& envelope = pending.envelope;
    envelope.format = std::string(ws::kChangeEnvelopeFormat);
    envelope.schema_version = 1;
    envelope.protocol_version = 1;
    envelope.workspace_id = workspace.workspace_id;
    auto operation = util::Uuid::new_v4();
    if (!operation) return fail(ErrorKind::Crypto);
    envelope.operation_id = operation->to_string();
    envelope.device_id = workspace.device_id;
    envelope.sequence = static_cast<std::uint64_t>(sequence);
    envelope.lamport_clock = static_cast<std::uint64_t>(lamport);
    envelope.vector_clock = VANTAREL_TRY(load_device_clocks(connection));
    envelope.vector_clock[workspace.device_id] = envelope.sequence;
    const std::int64_t now = util::utc_now_millis();
    envelope.created_at = util::format_rfc3339_millis(now);
    pending.seal = VANTAREL_TRY(seal_envelope(envelope, pending.payload_texts));
    const util::Sha256Digest& digest = pending.seal.digest;
    VANTAREL_TRY(validate_change_envelope(envelope, workspace.workspace_id, digest));

    // The stored form and the file's, from one walk of the envelope that also makes every reader's checks
    // of the file: an envelope no reader would take is never stored.
    std::vector<std::string_view> compact_payloads(pending.payload_texts.size());
    for (std::size_t i = 0; i < compact_payloads.size(); ++i)
        if (compact_alike[i]) compact_payloads[i] = pending.payload_texts[i];
    ws::CompactAndIndented forms =
        VANTAREL_TRY(checked_envelope_forms(envelope, pending.seal.unsealed_canonical.size(), compact_payloads));
    const std::string generations_json = ws::outbox_generations_to_canonical_bytes(pending.generations);
    VANTAREL_TRY(storage::insert_pending_publication(
        connection, {sequence, envelope.operation_id, forms.compact, digest, generations_json, now}));
    pending.file_text = std::move(forms.indented);
    VANTAREL_TRY(storage::reserve_publication_counters(connection, sequence, lamport));
    return std::optional<PendingPublication>(std::move(pending));
}

// Each mutation's payload as canonical text (empty for a tombstone), cut from the envelope's sealed
// canonical bytes: a canonical document writes every nested value in its own canonical form, so the
// payloads' texts stand there as they are. None when the bytes do not read as an envelope's.
std::optional<std::vector<std::string_view>> payload_texts_in_seal(std::string_view canonical) {
    json::TextReader reader(canonical);
    std::vector<std::string_view> texts;
    const auto skip = [&]() { return reader.peek() && reader.skip_value(); };
    if (reader.peek() != '{' || !reader.enter()) return std::nullopt;
    bool seen = false;
    for (bool first = true;; first = false) {
        auto name = reader.next_member(first);
        if (!name) return std::nullopt;
        if (!*name) break;
        if (**name != "mutations") {
            if (!skip()) return std::nullopt;
            continue;
        }
        if (reader.peek() != '[' || !reader.enter()) return std::nullopt;
        for (bool first_mutation = true;; first_mutation = false) {
            auto more = reader.next_element(first_mutation);
            if (!more) return std::nullopt;
            if (!*more) break;
            if (reader.peek() != '{' || !reader.enter()) return std::nullopt;
            std::string_view text;
            for (bool first_member = true;; first_member = false) {
                auto member = reader.next_member(first_member);
                if (!member) return std::nullopt;
                if (!*member) break;
                reader.peek();
                const std::size_t start = reader.offset();
                if (!skip()) return std::nullopt;
                if (**member == "payload") text = canonical.substr(start, reader.offset() - start);
            }
            if (!reader.end_object()) return std::nullopt;
            reader.leave();
            texts.push_back(text);
        }
        if (!reader.end_array()) return std::nullopt;
        reader.leave();
        seen = true;
    }
    if (!seen) return std::nullopt;
    return texts;
}

// This device's own placement intent of a box it published: what it asked for is already in place.
Result<void> record_own_box_intent(BoxPlacementIntentWriter& intents, const ws::ChangeEnvelope& envelope,
                                   std::string_view clock_json, const ws::EntityMutation& mutation,
                                   std::string_view payload_json) {
    if (mutation.kind == ws::MutationKind::Tombstone) return intents.remove(mutation.entity_id);
    const json::Value& payload = mutation.payload->value();
    if (!payload.is_object()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const std::string_view room = VANTAREL_TRY(require_string_member(payload, "room_id"));
    const std::string_view source = VANTAREL_TRY(require_string_member(payload, "folder_source_id"));
    const json::Value* kind = payload.find("portable_placement_kind");
    const std::string_view placement = kind != nullptr && kind->is_string() ? kind->as_string() : "explicit";
    const std::string_view size = VANTAREL_TRY(require_string_member(payload, "size_preset"));
    const std::int64_t x = VANTAREL_TRY(require_integer_member(payload, "grid_x"));
    const std::int64_t y = VANTAREL_TRY(require_integer_member(payload, "grid_y"));
    const std::int64_t z = VANTAREL_TRY(require_integer_member(payload, "grid_z"));
    const std::int64_t rotation = VANTAREL_TRY(require_integer_member(payload, "rotation_quarter_turns"));
    return intents.upsert({mutation.entity_id, room, source, placement, size, x, y, z, rotation}, envelope, clock_json,
                          payload_json, true);
}

Result<void> confirm_or_write_file(const ActiveWorkspaceLayout& workspace, LayoutChecks& checks,
                                   const PendingPublication& pending) {
    const ws::ChangeEnvelope& envelope = pending.envelope;
    const fs::path file =
        change_file_path(workspace.managed_root, workspace.device_id, envelope.sequence, envelope.operation_id);
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    if (error || status.type() == fs::file_type::not_found) {
        if (!pending.file_text.empty())
            return write_sealed_document_text(checks, file, pending.file_text, kChangeFileCap);
        return write_sealed_workspace_document(checks, file, envelope, kChangeFileCap);
    }
    const ws::ChangeEnvelope found = VANTAREL_TRY(read_envelope_file_bounded(file, kChangeFileCap));
    const RecordSeal found_seal = VANTAREL_TRY(seal_of(found));
    VANTAREL_TRY(validate_change_envelope(found, workspace.workspace_id, found_seal.digest));
    if (found_seal.digest != pending.seal.digest) return fail(ErrorKind::PortableWorkspaceSequenceConflict);
    return {};
}

// Retires what the envelope covered, its change file being in place: its versions and the box intents
// it names are stored, its outbox rows and its pending row removed and the device's clock advanced.
Result<void> retire_published(Connection& connection, const PendingPublication& pending) {
    const ws::ChangeEnvelope& envelope = pending.envelope;
    const util::Sha256Digest& hash = pending.seal.digest;
    VANTAREL_TRY(record_applied_operation(connection, envelope, hash));
    // Nothing else in this transaction touches tombstones.
    EntityVersionWriter versions(connection, EntityVersionWriter::TombstoneKeys::Read);
    BoxPlacementIntentWriter intents(connection);
    std::optional<std::string> clock_json;
    // Each payload's canonical text serves its version row and, for a box, its intent: the texts the
    // publication wrote while it built the envelope, else (a resumed one) cut from the seal, which
    // holds them all; they are written afresh only where it cannot be read as the envelope.
    std::optional<std::vector<std::string_view>> sealed_texts;
    if (pending.payload_texts.size() == envelope.mutations.size())
        sealed_texts.emplace(pending.payload_texts.begin(), pending.payload_texts.end());
    else
        sealed_texts = payload_texts_in_seal(pending.seal.unsealed_canonical);
    if (sealed_texts && sealed_texts->size() != envelope.mutations.size()) sealed_texts.reset();
    std::string written;
    for (std::size_t i = 0; i < envelope.mutations.size(); ++i) {
        const ws::EntityMutation& mutation = envelope.mutations[i];
        std::string_view payload_json;
        if (mutation.payload) {
            if (sealed_texts && !(*sealed_texts)[i].empty()) {
                payload_json = (*sealed_texts)[i];
            } else {
                auto text = json::to_canonical(mutation.payload->value());
                if (!text) return fail(ErrorKind::CorruptData);
                written = std::move(text).value();
                payload_json = written;
            }
        }
        VANTAREL_TRY(versions.store(envelope, mutation,
                                    mutation.payload ? std::optional<std::string_view>(payload_json) : std::nullopt));
        if (mutation.entity_kind != "box") continue;
        if (!clock_json) {
            auto clock = ws::vector_clock_to_canonical(envelope.vector_clock);
            if (!clock) return fail(ErrorKind::CorruptData);
            clock_json = std::move(clock).value();
        }
        VANTAREL_TRY(record_own_box_intent(intents, envelope, *clock_json, mutation, payload_json));
    }
    VANTAREL_TRY(retire_outbox_entries(connection, pending.generations, pending.last_queue_position));
    VANTAREL_TRY(storage::drop_pending_publication(connection));
    VANTAREL_TRY(advance_device_clock(connection, envelope));
    return {};
}

// build_change_publication within a run of writes.
Result<std::optional<PendingPublication>> build_publication(storage::DatabasePool& pool,
                                                            const ActiveWorkspaceLayout& workspace,
                                                            LayoutChecks& checks) {
    if (auto resumed = VANTAREL_TRY(stored_pending(pool, workspace))) return resumed;
    auto built = storage::run_in_immediate_transaction(
        pool, [&](Connection& connection) { return build_new(connection, workspace, checks); });
    if (built && *built) reached(PublicationStep::PendingStored);
    return built;
}

}  // namespace

Result<std::optional<PendingPublication>> build_change_publication(storage::DatabasePool& pool,
                                                                   const ActiveWorkspaceLayout& workspace) {
    LayoutChecks checks(workspace.managed_root, workspace.device_id);
    return build_publication(pool, workspace, checks);
}

Result<void> publish_pending_publication(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                         const PendingPublication& pending) {
    LayoutChecks checks(workspace.managed_root, workspace.device_id);
    VANTAREL_TRY(confirm_or_write_file(workspace, checks, pending));
    reached(PublicationStep::FileConfirmed);
    return storage::run_in_immediate_transaction(pool, [&](Connection& connection) -> Result<void> {
        VANTAREL_TRY(retire_published(connection, pending));
        reached(PublicationStep::BeforeCommit);
        return {};
    });
}

Result<bool> complete_stored_publication(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    const std::optional<PendingPublication> pending = VANTAREL_TRY(stored_pending(pool, workspace));
    if (!pending) return false;
    VANTAREL_TRY(publish_pending_publication(pool, workspace, *pending));
    return true;
}

Result<PublicationOutcome> publish_local_changes(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    PublicationOutcome out;
    // One run of writes: the layout is checked whole before its first file, and before each later one
    // where that file goes.
    LayoutChecks checks(workspace.managed_root, workspace.device_id);
    std::optional<PendingPublication> pending = VANTAREL_TRY(build_publication(pool, workspace, checks));
    while (pending) {
        if (auto written = confirm_or_write_file(workspace, checks, *pending); !written) {
            if (written.error().kind() != ErrorKind::PortableWorkspaceSequenceConflict)
                return Unexpected(std::move(written).error());
            out.sequence_conflict = true;
            return out;
        }
        reached(PublicationStep::FileConfirmed);
        // The transaction that retires an envelope also stores the next one as pending: the state it
        // commits is the one the two transactions would leave one after the other, with the rows that
        // both write (the pending row's pages, the counters, the outbox's) logged once. A next envelope
        // that cannot be built leaves the retirement to commit alone, and its failure is reported after.
        const bool more = out.published + 1 < static_cast<std::uint32_t>(kMaxEnvelopesPerCycle);
        std::optional<CoreError> unbuilt;
        auto next = storage::run_in_immediate_transaction(
            pool, [&](Connection& connection) -> Result<std::optional<PendingPublication>> {
                VANTAREL_TRY(retire_published(connection, *pending));
                reached(PublicationStep::BeforeCommit);
                if (!more) return std::optional<PendingPublication>();
                VANTAREL_TRY(storage::sql(connection.execute_kept("SAVEPOINT next_envelope")));
                auto built = build_new(connection, workspace, checks);
                if (!built) {
                    unbuilt = std::move(built).error();
                    VANTAREL_TRY(storage::sql(connection.execute_kept("ROLLBACK TO next_envelope")));
                }
                VANTAREL_TRY(storage::sql(connection.execute_kept("RELEASE next_envelope")));
                if (unbuilt) return std::optional<PendingPublication>();
                return built;
            });
        if (!next) return Unexpected(std::move(next).error());
        ++out.published;
        if (unbuilt) return Unexpected(std::move(*unbuilt));
        if (!*next) {
            out.drained = more;
            return out;
        }
        reached(PublicationStep::PendingStored);
        pending = std::move(*next);
    }
    out.drained = true;
    return out;
}

#if VANTAREL_TEST_HOOKS
ScopedPublicationHook::ScopedPublicationHook(std::function<void(PublicationStep)> hook) {
    std::lock_guard lock(publication_hook_mutex);
    active_publication_hook = std::move(hook);
}
ScopedPublicationHook::~ScopedPublicationHook() {
    std::lock_guard lock(publication_hook_mutex);
    active_publication_hook = nullptr;
}
#endif

}  // namespace vantarel::portable::sync
