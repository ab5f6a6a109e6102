/*
 * Turns the payload of an incoming source into a binding that holds on this device and writes it
 * with the source's row. bind_incoming_source drives it: the payload is checked in full before
 * anything is stored, a binding is then resolved, reused or made up, and a local source at the
 * same locator is folded away before the row is written. The helpers that work out paths and
 * bindings touch no tables; the writes happen in bind_incoming_source and fold_local_duplicate, on
 * the caller's connection. A place that cannot be resolved is no error here: the source is stored
 * as unavailable with the path where it is expected.
 */
#include "portable/sync/source_bindings.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "json/writer.hpp"
#include "managed_fs/managed_paths.hpp"
#include "platform/file_identity.hpp"
#include "platform/source_locators.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/source_rebinding.hpp"
#include "records/workspace/document.hpp"
#include "records/workspace/relative_path.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

constexpr std::string_view kPlatform = "linux";
// The full set of names a source payload may carry; read_source_payload refuses a payload with any
// other member, so a new member has to be added here before it can be accepted.
constexpr std::array<std::string_view, 7> kSourceMembers = {
    "binding", "displayName", "id", "managed", "portableIdentityVersion", "portableSourceId", "sourceKind"};

// The strict reader takes text, so the parsed member is written back as canonical JSON first. A
// failure of either step gives the same error.
Result<ws::PortableRelativePath> read_relative_path(const json::Value& member) {
    auto text = json::to_canonical(member);
    if (!text) return fail(ErrorKind::InvalidWorkspaceMetadata);
    auto path = ws::read_strict_text<ws::PortableRelativePath>(*text);
    if (!path) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return std::move(*path);
}

// Each name is validated before it is appended, so the result grows from managed_root only by
// names that passed. With the root /w and the names "a" and "b" it is /w/a/b. The disk is not
// consulted for the path itself.
Result<fs::path> path_below_root(const ActiveWorkspaceLayout& workspace, const ws::PortableRelativePath& relative) {
    auto names = ws::decode_relative_path(relative);
    if (!names) return fail(ErrorKind::InvalidWorkspaceMetadata);
    fs::path expected = workspace.managed_root;
    for (const std::string& name : *names) {
        VANTAREL_TRY(managed_fs::validate_managed_name(name));
        expected /= name;
    }
    return expected;
}

// The two views do not own their text, so the payload they were read from must outlive this
// struct.
struct SourcePayload {
    std::string_view display_name;
    std::string_view source_kind;
    std::optional<ws::PortableRelativePath> relative_path;  // none: external
};

// Reads strictly: an unknown member, a wrong type or an extra member in the binding fails the
// whole payload, so the caller never works with a half-read source.
Result<SourcePayload> read_source_payload(const json::Value& payload, std::string_view source_id) {
    const auto bad = [] { return fail(ErrorKind::InvalidWorkspaceMetadata); };
    if (!payload.is_object()) return bad();
    for (const json::Member& member : payload.as_object())
        if (std::find(kSourceMembers.begin(), kSourceMembers.end(), member.name) == kSourceMembers.end()) return bad();
    // The payload must name the same source as the mutation that carries it, or one source's data
    // would be stored under another's id.
    if (VANTAREL_TRY(require_string_member(payload, "portableSourceId")) != source_id) return bad();
    // The version may be absent, but when present it must be the unsigned integer 1: 2, -1 and the
    // text "1" are all refused.
    if (const json::Value* version = payload.find("portableIdentityVersion"))
        if (!version->is_integer() || version->kind() != json::Kind::UInt || version->as_uint() != 1) return bad();
    SourcePayload out;
    out.display_name = VANTAREL_TRY(require_string_member(payload, "displayName"));
    // Length is counted in Unicode scalars, not bytes: 255 two-byte characters take 510 bytes and
    // still pass.
    const std::size_t length = util::count_scalars(out.display_name);
    if (length < 1 || length > 255) return bad();
    out.source_kind = VANTAREL_TRY(require_string_member(payload, "sourceKind"));
    if (out.source_kind != "directory" && out.source_kind != "file") return bad();
    const json::Value* binding = payload.find("binding");
    if (binding == nullptr || !binding->is_object()) return bad();
    const std::string_view kind = VANTAREL_TRY(require_string_member(*binding, "kind"));
    if (kind == "external") {
        // An external binding holds its kind and nothing else, so a path sent along with it is
        // refused rather than ignored.
        if (binding->size() != 1) return bad();
        return out;
    }
    if (kind != "workspace_relative" || binding->size() != 2) return bad();
    const json::Value* relative = binding->find("relativePath");
    if (relative == nullptr) return bad();
    out.relative_path = VANTAREL_TRY(read_relative_path(*relative));
    return out;
}

// Nothing was resolved, so the locator hash is taken from the expected path's own text and the
// identity fields keep their defaults. The hash is still needed: the search for a duplicate source
// goes by it.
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
    // The gate comes before the resolver, so a path that fails it is not looked up. Both failures
    // keep the source, bound to the expected path but unavailable; only a path that cannot be
    // built is an error.
    if (!managed_fs::check_managed_path(workspace.managed_root, expected)) return unresolved_binding(expected);
    auto resolved = platform::resolve_source_locator(expected, is_file);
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
    // The id becomes a single folder name in the ghost path, so separators, a colon and the dot
    // names are refused: "a/b" would land two levels down and ".." would leave source-ghosts.
    if (source_id.empty() || source_id == "." || source_id == ".." ||
        source_id.find_first_of("\\/:") != std::string_view::npos)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return unresolved_binding(workspace.local_data_dir / "source-ghosts" / std::string(source_id));
}

// The local portable source `local` had the same locator: its boxes, posters and entries move to
// `incoming`, so do the references inside stored payloads, and `local` lives on as an alias of it.
Result<void> fold_local_duplicate(storage::Connection& connection, std::string_view local, std::string_view incoming) {
    // Rows moved below may name `incoming` before its source row exists, because
    // bind_incoming_source writes that row only after the fold; immediate foreign key checks would
    // fail there.
    VANTAREL_TRY(storage::defer_foreign_keys(connection));
    VANTAREL_TRY(storage::move_source_references(connection, local, incoming));
    VANTAREL_TRY(rebind_portable_sources(connection, local, incoming));
    VANTAREL_TRY(storage::fold_portable_source_alias(connection, local, incoming, util::utc_now_millis()));
    VANTAREL_TRY(storage::remove_portable_source_binding(connection, local));
    // The local row goes last, once nothing should refer to it, and before the caller writes the
    // incoming row with the same locator.
    return storage::delete_source_row(connection, local);
}

}  // namespace

Result<fs::path> workspace_relative_source_path(const ActiveWorkspaceLayout& workspace,
                                                const json::Value& relative_path) {
    return path_below_root(workspace, VANTAREL_TRY(read_relative_path(relative_path)));
}

Result<void> bind_incoming_source(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                  std::string_view source_id, const json::Value& payload) {
    const SourcePayload source = VANTAREL_TRY(read_source_payload(payload, source_id));
    std::optional<storage::PortableSourceBinding> stored =
        VANTAREL_TRY(storage::find_portable_source_binding(connection, source_id));
    const bool managed = source.relative_path.has_value();
    // A relative path is resolved anew on each call, so a folder that has since appeared becomes
    // available. An external source keeps its stored binding, and only one without any gets a
    // ghost.
    storage::PortableSourceBinding binding =
        managed  ? VANTAREL_TRY(relative_binding(workspace, *source.relative_path, source.source_kind == "file"))
        : stored ? std::move(*stored)
                 : VANTAREL_TRY(ghost_binding(workspace, source_id));
    VANTAREL_TRY(storage::insert_portable_source_binding(connection, source_id, binding));

    // The source's own id is left out of the search, so applying the same payload again does not
    // fold the source onto itself.
    const auto local =
        VANTAREL_TRY(storage::find_other_portable_source_at_locator(connection, binding.locator_hash, source_id));
    if (local) VANTAREL_TRY(fold_local_duplicate(connection, *local, source_id));

    // A view into `binding`, which stays alive until the upsert below returns.
    std::optional<std::string_view> identity_value;
    if (binding.identity_value) identity_value = *binding.identity_value;
    return storage::upsert_synchronised_source_row(
        connection, storage::SynchronisedSourceRow{.id = source_id,
                                                   .platform = binding.platform,
                                                   .native_locator = binding.locator_native,
                                                   .locator_hash = binding.locator_hash,
                                                   .display_name = source.display_name,
                                                   .identity_kind = binding.identity_kind,
                                                   .identity_value = identity_value,
                                                   .available = binding.available,
                                                   .managed = managed,
                                                   .source_kind = source.source_kind,
                                                   .now = util::utc_now_millis()});
}

}  // namespace vantarel::portable::sync
