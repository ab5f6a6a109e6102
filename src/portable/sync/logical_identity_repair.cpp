#include "portable/sync/logical_identity_repair.hpp"

#include <vector>

#include "json/writer.hpp"
#include "portable/identity_labels.hpp"
#include "portable/source_locators.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/box_placement_intents.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/source_repair.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/sync_state/portable_workspace.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable::sync {
namespace {

namespace ws = records::workspace;
using storage::Connection;
using storage::Statement;

template <class F>
auto on_connection(storage::DatabasePool& pool, F&& work) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    std::optional<R> out;
    auto ran = pool.run([&](Connection& c) -> storage::SqlResult<void> {
        out.emplace(work(c));
        return {};
    });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*out);
}

struct PageRow {
    std::string id;
    std::string platform;
    std::string locator;
    std::int64_t created_at = 0;
    std::optional<std::string> canonical;
    std::optional<util::Sha256Digest> key;
};

// Sources of local worlds stay out: re-keyed, they would come back as portable sources and go out to
// the other devices.
Result<std::vector<PageRow>> read_source_page(Connection& c, const LogicalIdentityRepairProgress& progress) {
    Statement page = VANTAREL_TRY(storage::prepare(
        c,
        "SELECT f.id, f.platform, f.locator_native, f.created_at, a.canonical_source_id, a.relative_path_key "
        "FROM folder_sources AS f LEFT JOIN portable_source_aliases AS a ON a.alias_source_id = f.id AND "
        "a.canonical_source_id IS NOT NULL WHERE f.storage_scope = 'portable' AND (?1 IS NULL OR f.created_at > ?1 "
        "OR (f.created_at = ?1 AND f.id > ?2)) ORDER BY f.created_at, f.id LIMIT ?3"));
    if (progress.source_cursor)
        page.bind(1, progress.source_cursor->first).bind(2, progress.source_cursor->second);
    else
        page.bind_null(1).bind_null(2);
    page.bind(3, static_cast<std::int64_t>(kRepairSourcePage));
    std::vector<PageRow> rows;
    while (VANTAREL_TRY(storage::step(page))) {
        PageRow row;
        row.id = page.column_text(0);
        row.platform = page.column_text(1);
        const std::vector<std::uint8_t> locator = page.column_blob(2);
        row.locator.assign(locator.begin(), locator.end());
        row.created_at = page.column_int64(3);
        if (!page.column_is_null(4)) row.canonical = page.column_text(4);
        if (!page.column_is_null(5)) {
            const std::vector<std::uint8_t> key = page.column_blob(5);
            util::Sha256Digest digest{};
            if (key.size() == digest.size()) {
                std::copy(key.begin(), key.end(), digest.begin());
                row.key = digest;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<void> give_box_its_intent(Connection& c, const ActiveWorkspaceLayout& workspace, const std::string& box) {
    const std::optional<json::Document> payload = VANTAREL_TRY(read_entity_payload(c, "box", box));
    if (!payload || !payload->root().is_object()) return fail(ErrorKind::CorruptData);
    const json::Value& members = payload->root();

    ws::ChangeEnvelope version;
    std::string clock_json = "{}";
    Statement stored = VANTAREL_TRY(storage::prepare(
        c,
        "SELECT lamport_clock, device_id, operation_id, vector_clock_json FROM portable_entity_versions WHERE "
        "entity_kind = 'box' AND entity_id = ? AND tombstone = 0"));
    stored.bind(1, box);
    const std::string startup_operation = VANTAREL_TRY(startup_operation_id(workspace.workspace_id, box));
    if (VANTAREL_TRY(storage::step(stored))) {
        const std::int64_t lamport = stored.column_int64(0);
        if (lamport < 0) return fail(ErrorKind::CorruptData);
        version.lamport_clock = static_cast<std::uint64_t>(lamport);
        version.device_id = stored.column_text(1);
        version.operation_id = stored.column_text(2);
        clock_json = stored.column_text(3);
    } else {
        version.device_id = workspace.device_id;
        version.operation_id = startup_operation;
    }
    stored = Statement();

    const std::string_view room = VANTAREL_TRY(require_string_member(members, "room_id"));
    const std::string_view source = VANTAREL_TRY(require_string_member(members, "folder_source_id"));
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

Result<bool> box_batch(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace) {
    return in_portable_apply_transaction(pool, [&](Connection& c) -> Result<bool> {
        Statement select = VANTAREL_TRY(
            storage::prepare(c,
                             "SELECT id FROM boxes AS b WHERE storage_scope = 'portable' AND NOT EXISTS (SELECT 1 FROM "
                             "portable_box_placement_intents AS i WHERE i.entity_id = b.id) ORDER BY id LIMIT ?"));
        select.bind(1, static_cast<std::int64_t>(kRepairBoxBatch));
        std::vector<std::string> boxes;
        while (VANTAREL_TRY(storage::step(select))) boxes.push_back(select.column_text(0));
        select = Statement();
        for (const std::string& box : boxes) VANTAREL_TRY(give_box_its_intent(c, workspace, box));
        if (!boxes.empty()) return false;
        Statement record = VANTAREL_TRY(
            storage::prepare(c,
                             "INSERT INTO local_startup_migrations (migration_key, completed_at) VALUES (?, ?) "
                             "ON CONFLICT(migration_key) DO NOTHING"));
        record.bind(1, std::string_view(storage::kLogicalIdentitiesMigrationKey)).bind(2, util::utc_now_millis());
        VANTAREL_TRY(storage::run(record));
        return true;
    });
}

}  // namespace

Result<std::string> startup_operation_id(std::string_view workspace_id, std::string_view box_id) {
    const auto name_space = util::Uuid::parse(workspace_id);
    if (!name_space) return fail(ErrorKind::InvalidWorkspaceMetadata);
    std::string name(kStartupBoxIntentLabel);
    name.push_back('\0');
    name += box_id;
    return util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
}

Result<bool> repair_portable_logical_identities(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                                LogicalIdentityRepairProgress& progress) {
    if (!progress.sources_complete) {
        const std::vector<PageRow> page =
            VANTAREL_TRY(on_connection(pool, [&](Connection& c) { return read_source_page(c, progress); }));
        if (!page.empty()) {
            std::vector<PortableSourceRepair> repairs;
            for (const PageRow& row : page) {
                auto path = decode_native_locator(row.platform, row.locator);
                if (!path) continue;
                auto derivation = derive_portable_source_id(workspace.workspace_id, workspace.managed_root, *path);
                // A folder whose name no other device could hold has no portable id; failing on it would
                // stop the repair at every start.
                if (!derivation && derivation.error().kind() == ErrorKind::InvalidManagedName) continue;
                auto derived = VANTAREL_TRY(std::move(derivation));
                if (!derived) continue;
                repairs.push_back({row.id, row.canonical.value_or(derived->source_id),
                                   row.key ? row.key : std::optional<util::Sha256Digest>(derived->relative_path_key)});
            }
            if (!repairs.empty()) VANTAREL_TRY(repair_portable_sources(pool, workspace, repairs));
            progress.source_cursor = std::make_pair(page.back().created_at, page.back().id);
            return false;
        }
        progress.sources_complete = true;
    }
    return box_batch(pool, workspace);
}

}  // namespace vantarel::portable::sync
