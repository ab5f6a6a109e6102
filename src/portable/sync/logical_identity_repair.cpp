/*
 * Carries the repair out one step per call, with the position kept in the caller's progress value,
 * so the same value must be passed again until the result is true. The source phase reads pages of
 * folder sources, derives the portable id of each path it can decode and hands the results to the
 * source repair. An empty page opens the box phase within the same call. That phase copies the
 * stored payload and version of each box it is given into a placement intent, source id included,
 * so it relies on the source phase having finished.
 */
#include "portable/sync/logical_identity_repair.hpp"

#include <vector>

#include "json/writer.hpp"
#include "platform/source_locators.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/source_repair.hpp"
#include "rules/identity_labels.hpp"
#include "rules/portable_paths.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
using storage::Connection;

// The room, source, placement and size read below are views into the payload document, which
// therefore has to stay alive until the intent is written. A box that is listed but has no payload
// object is an error, not a box to pass over.
Result<void> give_box_its_intent(Connection& c, const ActiveWorkspaceLayout& workspace, const std::string& box) {
    const std::optional<json::Document> payload = VANTAREL_TRY(read_entity_payload(c, "box", box));
    if (!payload || !payload->root().is_object()) return fail(ErrorKind::CorruptData);
    const json::Value& members = payload->root();

    ws::ChangeEnvelope version;
    std::string clock_json = "{}";
    const auto stored = VANTAREL_TRY(storage::read_live_box_version(c, box));
    // Computed before it is known whether the box has a version, so a workspace id that is no UUID
    // fails the step for versioned boxes too.
    const std::string startup_operation = VANTAREL_TRY(startup_operation_id(workspace.workspace_id, box));
    if (stored) {
        // Checked before the cast: -1 would become 18446744073709551615 and outrank every real
        // clock when keys are compared.
        if (stored->lamport_clock < 0) return fail(ErrorKind::CorruptData);
        version.lamport_clock = static_cast<std::uint64_t>(stored->lamport_clock);
        version.device_id = stored->device_id;
        version.operation_id = stored->operation_id;
        clock_json = stored->vector_clock_json;
    } else {
        // Without a live version the clock text stays "{}". The operation id is the same on all
        // devices, while the device id is this device's own.
        version.device_id = workspace.device_id;
        version.operation_id = startup_operation;
    }

    const std::string_view room = VANTAREL_TRY(require_string_member(members, "room_id"));
    const std::string_view source = VANTAREL_TRY(require_string_member(members, "folder_source_id"));
    // A missing kind, or one that is not a string, counts as "explicit"; the other members are
    // required and fail the step.
    const json::Value* kind = members.find("portable_placement_kind");
    const std::string_view placement = kind != nullptr && kind->is_string() ? kind->as_string() : "explicit";
    const std::string_view size = VANTAREL_TRY(require_string_member(members, "size_preset"));
    const std::int64_t x = VANTAREL_TRY(require_integer_member(members, "grid_x"));
    const std::int64_t y = VANTAREL_TRY(require_integer_member(members, "grid_y"));
    const std::int64_t z = VANTAREL_TRY(require_integer_member(members, "grid_z"));
    const std::int64_t rotation = VANTAREL_TRY(require_integer_member(members, "rotation_quarter_turns"));
    auto text = json::to_canonical(members);
    if (!text) return fail(ErrorKind::CorruptData);
    return upsert_box_placement_intent(c, {box, room, source, placement, size, x, y, z, rotation}, version, clock_json,
                                       *text, false);
}

// True comes only from a call that finds no box left, and the completion is recorded in that same
// transaction. With 20 boxes, one call handles 16, the next 4 and returns false, and a third
// records the completion. This ends only because a written intent takes its box out of the query.
Result<bool> box_batch(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<bool> {
        const std::vector<std::string> boxes =
            VANTAREL_TRY(storage::portable_boxes_without_intent(c, static_cast<std::int64_t>(kRepairBoxBatch)));
        for (const std::string& box : boxes) VANTAREL_TRY(give_box_its_intent(c, workspace, box));
        if (!boxes.empty()) return false;
        VANTAREL_TRY(
            storage::record_startup_migration(c, storage::kLogicalIdentitiesMigrationKey, util::utc_now_millis()));
        return true;
    });
}

}  // namespace

Result<std::string> startup_operation_id(std::string_view workspace_id, std::string_view box_id) {
    const auto name_space = util::Uuid::parse(workspace_id);
    if (!name_space) return fail(ErrorKind::InvalidWorkspaceMetadata);
    std::string name(rules::kStartupBoxIntentLabel);
    // The zero byte marks where the label ends and the box id begins. The view passed on carries
    // its length, so the name is not cut off there.
    name.push_back('\0');
    name += box_id;
    return util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
}

// With 10 sources and 20 boxes: pages of 8 and 2, then an empty page followed at once by 16 boxes,
// then 4 boxes, then the call that returns true, five calls in all.
Result<bool> repair_portable_logical_identities(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                                LogicalIdentityRepairProgress& progress) {
    if (!progress.sources_complete) {
        const std::vector<storage::PortableSourcePageRow> page =
            VANTAREL_TRY(storage::run_on_pool(pool, [&](Connection& c) {
                return storage::portable_source_page(c, progress.source_cursor,
                                                     static_cast<std::int64_t>(kRepairSourcePage));
            }));
        if (!page.empty()) {
            std::vector<PortableSourceRepair> repairs;
            for (const storage::PortableSourcePageRow& row : page) {
                auto path = platform::decode_native_locator(row.platform, row.locator);
                if (!path) continue;
                auto derivation =
                    rules::derive_portable_source_id(workspace.workspace_id, workspace.managed_root, *path);
                // A folder whose name no other device could hold has no portable id; failing on it would
                // stop the repair at every start.
                if (!derivation && derivation.error().kind() == ErrorKind::InvalidManagedName) continue;
                auto derived = VANTAREL_TRY(std::move(derivation));
                if (!derived) continue;
                // A recorded canonical id or key takes precedence over the derived one, each
                // independently of the other.
                repairs.push_back({row.id, row.canonical.value_or(derived->source_id),
                                   row.key ? row.key : std::optional<util::Sha256Digest>(derived->relative_path_key)});
            }
            if (!repairs.empty()) VANTAREL_TRY(repair_portable_sources(pool, workspace, repairs));
            // Taken from the last row read, not the last one repaired, so a page whose rows were
            // all skipped still moves on. An error above leaves the cursor where it was, and the
            // same page is read again.
            progress.source_cursor = std::make_pair(page.back().created_at, page.back().id);
            return false;
        }
        progress.sources_complete = true;
    }
    return box_batch(pool, workspace);
}

}  // namespace vantarel::portable::sync
