#include "portable/sync/source_bindings.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "json/writer.hpp"
#include "platform/file_identity.hpp"
#include "portable/source_locators.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/source_rebinding.hpp"
#include "records/workspace/document.hpp"
#include "records/workspace/relative_path.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/managed/managed_paths.hpp"
#include "storage/sync_state/portable_source_bindings.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using storage::Statement;

constexpr std::string_view kPlatform = "linux";
constexpr std::array<std::string_view, 7> kSourceMembers = {
    "binding", "displayName", "id", "managed", "portableIdentityVersion", "portableSourceId", "sourceKind"};

Result<ws::PortableRelativePath> read_relative_path(const json::Value& member) {
    auto text = json::to_canonical(member);
    if (!text) return fail(ErrorKind::InvalidWorkspaceMetadata);
    auto path = ws::read_strict_text<ws::PortableRelativePath>(*text);
    if (!path) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return std::move(*path);
}

Result<fs::path> path_below_root(const ActiveWorkspaceLayout& workspace, const ws::PortableRelativePath& relative) {
    auto names = ws::decode_relative_path(relative);
    if (!names) return fail(ErrorKind::InvalidWorkspaceMetadata);
    fs::path expected = workspace.managed_root;
    for (const std::string& name : *names) {
        VANTAREL_TRY(storage::validate_managed_name(name));
        expected /= name;
    }
    return expected;
}

struct SourcePayload {
    std::string_view display_name;
    std::string_view source_kind;
    std::optional<ws::PortableRelativePath> relative_path;  // none: external
};

Result<SourcePayload> read_source_payload(const json::Value& payload, std::string_view source_id) {
    const auto bad = [] { return fail(ErrorKind::InvalidWorkspaceMetadata); };
    if (!payload.is_object()) return bad();
    for (const json::Member& member : payload.as_object())
        if (std::find(kSourceMembers.begin(), kSourceMembers.end(), member.name) == kSourceMembers.end()) return bad();
    if (VANTAREL_TRY(require_string_member(payload, "portableSourceId")) != source_id) return bad();
    if (const json::Value* version = payload.find("portableIdentityVersion"))
        if (!version->is_integer() || version->kind() != json::Kind::UInt || version->as_uint() != 1) return bad();
    SourcePayload out;
    out.display_name = VANTAREL_TRY(require_string_member(payload, "displayName"));
    const std::size_t length = util::count_scalars(out.display_name);
    if (length < 1 || length > 255) return bad();
    out.source_kind = VANTAREL_TRY(require_string_member(payload, "sourceKind"));
    if (out.source_kind != "directory" && out.source_kind != "file") return bad();
    const json::Value* binding = payload.find("binding");
    if (binding == nullptr || !binding->is_object()) return bad();
    const std::string_view kind = VANTAREL_TRY(require_string_member(*binding, "kind"));
    if (kind == "external") {
        if (binding->size() != 1) return bad();
        return out;
    }
    if (kind != "workspace_relative" || binding->size() != 2) return bad();
    const json::Value* relative = binding->find("relativePath");
    if (relative == nullptr) return bad();
    out.relative_path = VANTAREL_TRY(read_relative_path(*relative));
    return out;
}

Result<std::optional<storage::PortableSourceBinding>> stored_binding(storage::Connection& connection,
                                                                     std::string_view source_id) {
    Statement select = VANTAREL_TRY(
        storage::prepare(connection,
                         "SELECT platform, locator_native, locator_hash, identity_kind, identity_value, available "
                         "FROM portable_source_bindings WHERE portable_source_id = ?"));
    select.bind(1, source_id);
    if (!VANTAREL_TRY(storage::step(select))) return std::optional<storage::PortableSourceBinding>();
    storage::PortableSourceBinding binding;
    binding.platform = select.column_text(0);
    const std::vector<std::uint8_t> native = select.column_blob(1);
    binding.locator_native.assign(native.begin(), native.end());
    const std::vector<std::uint8_t> hash = select.column_blob(2);
    if (hash.size() != binding.locator_hash.size())
        return Unexpected(CoreError::database_invariant("source binding hash is not 32 bytes"));
    std::copy(hash.begin(), hash.end(), binding.locator_hash.begin());
    if (!select.column_is_null(3)) binding.identity_kind = select.column_text(3);
    if (!select.column_is_null(4)) {
        const std::vector<std::uint8_t> identity = select.column_blob(4);
        binding.identity_value = std::string(identity.begin(), identity.end());
    }
    binding.available = select.column_int64(5) != 0;
    return std::optional<storage::PortableSourceBinding>(std::move(binding));
}

storage::PortableSourceBinding unresolved_binding(const fs::path& path) {
    storage::PortableSourceBinding binding;
    binding.platform = std::string(kPlatform);
    binding.locator_native = path.string();
    binding.locator_hash = platform::source_locator_hash(kPlatform, binding.locator_native);
    binding.available = false;
    return binding;
}

// The relative path below this device's workspace folder; found only when it passes the managed path
// gate (no link on the way out of the folder) and resolves as the expected kind.
Result<storage::PortableSourceBinding> relative_binding(const ActiveWorkspaceLayout& workspace,
                                                        const ws::PortableRelativePath& relative, bool is_file) {
    const fs::path expected = VANTAREL_TRY(path_below_root(workspace, relative));
    if (!storage::check_managed_path(workspace.managed_root, expected)) return unresolved_binding(expected);
    auto resolved = resolve_source_locator(expected, is_file);
    if (!resolved) return unresolved_binding(expected);
    storage::PortableSourceBinding binding;
    binding.platform = resolved->platform;
    binding.locator_native = resolved->native_locator;
    binding.locator_hash = resolved->locator_hash;
    binding.identity_kind = resolved->identity_kind;
    binding.identity_value = resolved->identity_value;
    binding.available = true;
    return binding;
}

Result<storage::PortableSourceBinding> ghost_binding(const ActiveWorkspaceLayout& workspace,
                                                     std::string_view source_id) {
    if (source_id.empty() || source_id == "." || source_id == ".." ||
        source_id.find_first_of("\\/:") != std::string_view::npos)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return unresolved_binding(workspace.local_data_dir / "source-ghosts" / std::string(source_id));
}

Result<void> run_bound(storage::Connection& connection, std::string_view sql, std::string_view first,
                       std::optional<std::string_view> second = std::nullopt) {
    Statement statement = VANTAREL_TRY(storage::prepare(connection, sql));
    statement.bind(1, first);
    if (second) statement.bind(2, *second);
    return storage::run(statement);
}

// The local portable source `local` had the same locator: its boxes, posters and entries move to
// `incoming`, so do the references inside stored payloads, and `local` lives on as an alias of it.
Result<void> fold_local_duplicate(storage::Connection& connection, std::string_view local, std::string_view incoming) {
    VANTAREL_TRY(storage::sql(connection.execute("PRAGMA defer_foreign_keys = ON")));
    for (std::string_view table : {"boxes", "source_wall_posters", "managed_sync_entries"}) {
        VANTAREL_TRY(run_bound(
            connection, "UPDATE \"" + std::string(table) + "\" SET folder_source_id = ? WHERE folder_source_id = ?",
            incoming, local));
    }
    VANTAREL_TRY(rebind_portable_sources(connection, local, incoming));
    VANTAREL_TRY(run_bound(connection,
                           "UPDATE portable_source_aliases SET canonical_source_id = ? WHERE canonical_source_id = ?",
                           incoming, local));
    Statement alias = VANTAREL_TRY(storage::prepare(
        connection,
        "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, tombstone, updated_at) "
        "VALUES (?, ?, 0, ?) ON CONFLICT(alias_source_id) DO UPDATE SET "
        "canonical_source_id = excluded.canonical_source_id, updated_at = excluded.updated_at"));
    alias.bind(1, local).bind(2, incoming).bind(3, util::utc_now_millis());
    VANTAREL_TRY(storage::run(alias));
    VANTAREL_TRY(run_bound(connection, "DELETE FROM portable_source_bindings WHERE portable_source_id = ?", local));
    return run_bound(connection, "DELETE FROM folder_sources WHERE id = ?", local);
}

}  // namespace

Result<fs::path> workspace_relative_source_path(const ActiveWorkspaceLayout& workspace,
                                                const json::Value& relative_path) {
    return path_below_root(workspace, VANTAREL_TRY(read_relative_path(relative_path)));
}

Result<void> bind_incoming_source(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                  std::string_view source_id, const json::Value& payload) {
    const SourcePayload source = VANTAREL_TRY(read_source_payload(payload, source_id));
    std::optional<storage::PortableSourceBinding> stored = VANTAREL_TRY(stored_binding(connection, source_id));
    const bool managed = source.relative_path.has_value();
    storage::PortableSourceBinding binding =
        managed  ? VANTAREL_TRY(relative_binding(workspace, *source.relative_path, source.source_kind == "file"))
        : stored ? std::move(*stored)
                 : VANTAREL_TRY(ghost_binding(workspace, source_id));
    VANTAREL_TRY(storage::insert_portable_source_binding(connection, source_id, binding));

    Statement duplicate = VANTAREL_TRY(storage::prepare(
        connection,
        "SELECT id FROM folder_sources WHERE locator_hash = ? AND id <> ? AND storage_scope = 'portable' "
        "ORDER BY id LIMIT 1"));
    duplicate.bind_blob(1, binding.locator_hash).bind(2, source_id);
    if (VANTAREL_TRY(storage::step(duplicate))) {
        const std::string local = duplicate.column_text(0);
        VANTAREL_TRY(fold_local_duplicate(connection, local, source_id));
    }

    const std::int64_t now = util::utc_now_millis();
    Statement upsert = VANTAREL_TRY(storage::prepare(
        connection,
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind,\n"
        "    identity_value, status, last_seen_at, revision, created_at, updated_at, managed, source_kind,\n"
        "    sync_owned, sync_new_count)\n"
        "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, 0)\n"
        "ON CONFLICT(id) DO UPDATE SET platform = excluded.platform, locator_native = excluded.locator_native,\n"
        "    locator_hash = excluded.locator_hash, display_name = excluded.display_name,\n"
        "    identity_kind = excluded.identity_kind, identity_value = excluded.identity_value,\n"
        "    status = excluded.status, last_seen_at = excluded.last_seen_at, managed = excluded.managed,\n"
        "    source_kind = excluded.source_kind, revision = folder_sources.revision + 1,\n"
        "    updated_at = excluded.updated_at"));
    upsert.bind(1, source_id)
        .bind(2, binding.platform)
        .bind_blob(3, util::as_bytes(binding.locator_native))
        .bind_blob(4, binding.locator_hash)
        .bind(5, source.display_name);
    storage::bind_optional(upsert, 6, binding.identity_kind);
    if (binding.identity_value)
        upsert.bind_blob(7, util::as_bytes(*binding.identity_value));
    else
        upsert.bind_null(7);
    upsert.bind(8, binding.available ? "available" : "offline");
    if (binding.available)
        upsert.bind(9, now);
    else
        upsert.bind_null(9);
    upsert.bind(10, now).bind(11, now).bind(12, managed ? 1 : 0).bind(13, source.source_kind);
    return storage::run(upsert);
}

}  // namespace vantarel::portable::sync
