#include "portable/session_snapshots.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "portable/device_presence.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/canonical_text.hpp"
#include "rules/identity_labels.hpp"
#include "util/app_version.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using ws::WorkspaceItemKind;

constexpr double kMaxCoordinate = 10'000;
constexpr double kMaxVideoSeconds = 604'800;
constexpr std::uint32_t kMaxSelectionOffset = 1'048'576;

// The members a viewer state of each kind carries in a snapshot, no more and no fewer.
struct ViewerMembers {
    std::string_view kind;
    std::array<std::string_view, 7> names;
    std::size_t count;
};
constexpr std::array<ViewerMembers, 8> kViewerMembers = {{
    {"text", {"kind", "viewMode", "scrollRatio", "zoomPercent", "selectionStart", "selectionEnd", "dirty"}, 7},
    {"pdf", {"kind", "page", "scrollRatio", "zoomPercent"}, 4},
    {"image", {"kind", "zoom"}, 2},
    {"local_video", {"kind", "positionSeconds", "volume", "muted", "paused"}, 5},
    {"youtube", {"kind", "positionSeconds", "paused"}, 3},
    {"terminal", {"kind", "needsRestart"}, 2},
    {"native_app", {"kind", "needsResume"}, 2},
    {"expanded_folder", {"kind", "page", "directoryRef", "layoutJson"}, 4},
}};

bool finite_in(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

Result<void> invalid() { return fail(ErrorKind::InvalidWorkspaceMetadata); }

Result<void> check_display_text(std::string_view text, std::size_t max_scalars) {
    const std::size_t scalars = util::count_scalars(text);
    if (scalars < 1 || scalars > max_scalars || util::contains_control_character(text)) return invalid();
    return {};
}

// The viewer state's members are exactly its kind's.
bool has_exact_viewer_members(const json::Value& item) {
    if (!item.is_object()) return false;
    const json::Value* viewer = item.find("viewerState");
    if (!viewer || !viewer->is_object()) return false;
    const json::Value* kind = viewer->find("kind");
    if (!kind || !kind->is_string()) return false;
    for (const ViewerMembers& members : kViewerMembers) {
        if (members.kind != kind->as_string()) continue;
        if (viewer->size() != members.count) return false;
        for (std::size_t i = 0; i < members.count; ++i)
            if (!viewer->find(members.names[i])) return false;
        return true;
    }
    return false;
}

// The viewer kind an item kind shows itself with.
std::size_t viewer_index_of(WorkspaceItemKind kind) {
    switch (kind) {
    case WorkspaceItemKind::Text: return 0;
    case WorkspaceItemKind::Pdf: return 1;
    case WorkspaceItemKind::Image:
    case WorkspaceItemKind::Svg: return 2;
    case WorkspaceItemKind::LocalVideo: return 3;
    case WorkspaceItemKind::Youtube: return 4;
    case WorkspaceItemKind::Terminal: return 5;
    case WorkspaceItemKind::NativeApp: return 6;
    case WorkspaceItemKind::ExpandedFolder: return 7;
    }
    return 8;
}

bool is_suspended_kind(const ws::PortableSessionItem& item) {
    return item.lifecycle_status == ws::WorkspaceLifecycleStatus::Suspended ||
           item.item_kind == WorkspaceItemKind::Terminal || item.item_kind == WorkspaceItemKind::NativeApp;
}

fs::path snapshot_path(const fs::path& device_folder, std::string_view world_id) {
    return device_folder / "sessions" / (std::string(world_id) + ".json");
}

// The first item checks of a publication: ids, texts, reference and transform.
Result<void> check_publishable_item(const records::WorkspaceItemDto& item) {
    VANTAREL_TRY(rules::require_canonical_uuid(item.id));
    VANTAREL_TRY(rules::require_canonical_uuid(item.world_id));
    VANTAREL_TRY(rules::require_canonical_uuid(item.object_id));
    VANTAREL_TRY(check_display_text(item.title, 120));
    VANTAREL_TRY(check_display_text(item.content_type, 80));
    VANTAREL_TRY(validate_source_ref_text(item.source_ref));
    return validate_portable_transform(item.transform);
}

Result<ws::PortableSessionItem> portable_item(const records::WorkspaceItemDto& item) {
    VANTAREL_TRY(check_publishable_item(item));
    ws::PortableSessionItem out;
    out.id = item.id;
    out.item_kind = item.item_kind;
    out.object_id = item.object_id;
    out.source_ref = item.source_ref;
    out.content_type = item.content_type;
    out.title = item.title;
    out.presentation_mode = item.presentation_mode;
    out.lifecycle_status = item.lifecycle_status;
    out.pinned = item.pinned;
    out.transform = item.transform;
    out.viewer_state = VANTAREL_TRY(to_portable_viewer_state(item.item_kind, item.viewer_state));
    VANTAREL_TRY(validate_portable_viewer_state(item.item_kind, out.viewer_state));
    return out;
}

}  // namespace

Result<ws::WorkspaceViewerState> to_portable_viewer_state(WorkspaceItemKind kind,
                                                          const ws::WorkspaceViewerState& viewer) {
    if (viewer.state.index() != viewer_index_of(kind)) return fail(ErrorKind::InvalidWorkspaceItem);
    ws::WorkspaceViewerState out = viewer;
    std::visit(
        [](auto& state) {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, ws::TextViewerState>)
                state.dirty = false;
            else if constexpr (std::is_same_v<T, ws::LocalVideoViewerState> ||
                               std::is_same_v<T, ws::YoutubeViewerState>)
                state.paused = true;
            else if constexpr (std::is_same_v<T, ws::TerminalViewerState>)
                state.needs_restart = true;
            else if constexpr (std::is_same_v<T, ws::NativeAppViewerState>)
                state.needs_resume = true;
            else if constexpr (std::is_same_v<T, ws::ExpandedFolderViewerState>) {
                state.directory_ref.reset();
                state.layout_json.reset();
            }
        },
        out.state);
    return out;
}

Result<void> validate_source_ref_text(const std::optional<std::string>& source_ref) {
    if (!source_ref) return {};
    if (source_ref->empty() || source_ref->size() > 256 || util::contains_control_character(*source_ref) ||
        source_ref->find_first_of("/\\") != std::string::npos)
        return invalid();
    return {};
}

Result<void> validate_portable_transform(const std::optional<ws::WorkspaceTransformDto>& transform) {
    if (!transform) return {};
    const ws::WorkspaceTransformDto& t = *transform;
    for (double v : {t.rotation_x, t.rotation_y, t.rotation_z})
        if (!std::isfinite(v)) return invalid();
    for (double v : {t.x, t.y, t.z})
        if (!finite_in(v, -kMaxCoordinate, kMaxCoordinate)) return invalid();
    if (!finite_in(t.width, 0.1, 100) || !finite_in(t.height, 0.1, 100)) return invalid();
    return {};
}

Result<void> validate_portable_viewer_state(WorkspaceItemKind kind, const ws::WorkspaceViewerState& viewer) {
    if (viewer.state.index() != viewer_index_of(kind)) return invalid();
    return std::visit(
        [](const auto& state) -> Result<void> {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, ws::TextViewerState>) {
                if ((state.view_mode != "source" && state.view_mode != "preview") ||
                    !finite_in(state.scroll_ratio, 0, 1) || state.zoom_percent < 75 || state.zoom_percent > 200)
                    return invalid();
                if ((state.selection_start && *state.selection_start > kMaxSelectionOffset) ||
                    (state.selection_end && *state.selection_end > kMaxSelectionOffset))
                    return invalid();
                if (state.selection_start && state.selection_end && *state.selection_start > *state.selection_end)
                    return invalid();
            } else if constexpr (std::is_same_v<T, ws::PdfViewerState>) {
                if (state.page < 1 || state.page > 4096 || !finite_in(state.scroll_ratio, 0, 1) ||
                    state.zoom_percent < 25 || state.zoom_percent > 400)
                    return invalid();
            } else if constexpr (std::is_same_v<T, ws::ImageViewerState>) {
                if (!finite_in(state.zoom, 0.1, 32)) return invalid();
            } else if constexpr (std::is_same_v<T, ws::LocalVideoViewerState>) {
                if (!finite_in(state.position_seconds, 0, kMaxVideoSeconds) || !finite_in(state.volume, 0, 1))
                    return invalid();
            } else if constexpr (std::is_same_v<T, ws::YoutubeViewerState>) {
                if (state.position_seconds && !finite_in(*state.position_seconds, 0, kMaxVideoSeconds))
                    return invalid();
            } else if constexpr (std::is_same_v<T, ws::ExpandedFolderViewerState>) {
                if (state.page > 100'000 || state.directory_ref || state.layout_json) return invalid();
            }
            return {};
        },
        viewer.state);
}

Result<void> validate_session_item(const ws::PortableSessionItem& item) {
    VANTAREL_TRY(rules::require_canonical_uuid(item.id));
    VANTAREL_TRY(rules::require_canonical_uuid(item.object_id));
    VANTAREL_TRY(check_display_text(item.title, 120));
    VANTAREL_TRY(check_display_text(item.content_type, 80));
    VANTAREL_TRY(validate_source_ref_text(item.source_ref));
    VANTAREL_TRY(validate_portable_transform(item.transform));
    VANTAREL_TRY(validate_portable_viewer_state(item.item_kind, item.viewer_state));
    const bool frozen = std::visit(
        [](const auto& state) {
            using T = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<T, ws::TextViewerState>)
                return !state.dirty;
            else if constexpr (std::is_same_v<T, ws::LocalVideoViewerState> ||
                               std::is_same_v<T, ws::YoutubeViewerState>)
                return state.paused;
            else if constexpr (std::is_same_v<T, ws::TerminalViewerState>)
                return state.needs_restart;
            else if constexpr (std::is_same_v<T, ws::NativeAppViewerState>)
                return state.needs_resume;
            else
                return true;
        },
        item.viewer_state.state);
    if (!frozen) return invalid();
    return {};
}

Result<std::int64_t> validate_session_snapshot(const ws::PortableSessionSnapshot& snapshot,
                                               std::string_view workspace_id, std::string_view device_id,
                                               std::int64_t now_millis) {
    const auto limit = snapshot.max_open_items;
    if (snapshot.format != ws::kSessionSnapshotFormat || snapshot.format_version != 1 ||
        snapshot.workspace_id != workspace_id || snapshot.device_id != device_id || snapshot.session_revision <= 0 ||
        (limit != 16 && limit != 32 && limit != 64) || snapshot.items.size() > kMaxSnapshotItems ||
        snapshot.app_version.empty() || snapshot.app_version.size() > 32)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(rules::require_canonical_uuid(device_id));
    VANTAREL_TRY(rules::require_canonical_uuid(snapshot.app_session_id));
    VANTAREL_TRY(rules::require_canonical_uuid(snapshot.world_id));
    VANTAREL_TRY(validate_device_name(snapshot.device_name));
    std::unordered_set<std::string_view> ids;
    for (const ws::PortableSessionItem& item : snapshot.items) {
        VANTAREL_TRY(validate_session_item(item));
        if (!ids.insert(item.id).second) return fail(ErrorKind::InvalidWorkspaceMetadata);
    }
    if (snapshot.active_item_id && !ids.contains(*snapshot.active_item_id))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return parse_recent_timestamp(snapshot.saved_at, now_millis);
}

Result<SnapshotRead> read_session_snapshot_file(const fs::path& path, std::string_view workspace_id,
                                                std::string_view device_id, std::int64_t now_millis) {
    ws::PortableSessionSnapshotWire wire =
        VANTAREL_TRY(read_workspace_document<ws::PortableSessionSnapshotWire>(path, kSessionSnapshotCap));
    if (wire.items.size() > kMaxSnapshotItems) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    SnapshotRead read;
    ws::PortableSessionSnapshot& snapshot = read.snapshot;
    snapshot.format = std::move(wire.format);
    snapshot.format_version = wire.format_version;
    snapshot.workspace_id = std::move(wire.workspace_id);
    snapshot.device_id = std::move(wire.device_id);
    snapshot.app_session_id = std::move(wire.app_session_id);
    snapshot.device_name = std::move(wire.device_name);
    snapshot.app_version = std::move(wire.app_version);
    snapshot.saved_at = std::move(wire.saved_at);
    snapshot.world_id = std::move(wire.world_id);
    snapshot.session_revision = wire.session_revision;
    snapshot.max_open_items = wire.max_open_items;
    for (const json::Tree& element : wire.items) {
        auto item = has_exact_viewer_members(element.value())
                        ? ws::read_session_item(element)
                        : Expected<ws::PortableSessionItem, std::string>(Unexpected(std::string("viewer members")));
        if (!item || !validate_session_item(*item)) {
            ++read.dropped_items;
            continue;
        }
        snapshot.items.push_back(std::move(item).value());
    }
    const bool active_kept = wire.active_item_id && std::any_of(snapshot.items.begin(), snapshot.items.end(),
                                                                [&](const ws::PortableSessionItem& i) {
                                                                    return i.id == *wire.active_item_id;
                                                                });
    if (active_kept) snapshot.active_item_id = std::move(wire.active_item_id);
    VANTAREL_TRY(validate_session_snapshot(snapshot, workspace_id, device_id, now_millis));
    return read;
}

std::string derive_session_ref(std::string_view workspace_id, std::string_view device_id, std::string_view world_id) {
    std::string input(rules::kSessionReferenceLabel);
    input.push_back('\0');
    input += workspace_id;
    input += device_id;
    input += world_id;
    return util::sha256_hex(std::string_view(input));
}

SessionItemCounts count_session_items(const ws::PortableSessionSnapshot& snapshot) {
    SessionItemCounts counts;
    for (const ws::PortableSessionItem& item : snapshot.items) {
        ++counts.items;
        if (item.lifecycle_status == ws::WorkspaceLifecycleStatus::Unavailable) ++counts.unavailable;
        if (is_suspended_kind(item)) ++counts.suspended;
    }
    return counts;
}

Result<SessionListing> collect_portable_sessions(const ActiveWorkspaceLayout& layout, std::string_view world_id,
                                                 std::int64_t now_millis) {
    VANTAREL_TRY(rules::require_canonical_uuid(world_id));
    SessionListing listing;
    std::uint64_t& skipped = listing.skipped_invalid_files;
    const std::vector<fs::path> folders = VANTAREL_TRY(list_device_folders(layout.metadata_root, true, skipped));
    for (const fs::path& folder : folders) {
        const std::string device_id = folder.filename().string();
        const fs::path sessions = folder / "sessions";
        if (!check_real_folder(sessions)) {
            count_skipped(skipped);
            continue;
        }
        if (auto counted = count_conflicted_and_partial_files(sessions)) count_skipped(skipped, *counted);
        const fs::path file = snapshot_path(folder, world_id);
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) continue;
        auto read = read_session_snapshot_file(file, layout.workspace_id, device_id, now_millis);
        if (!read) {
            count_skipped(skipped);
            continue;
        }
        count_skipped(skipped, read->dropped_items);
        auto saved_at = validate_session_snapshot(read->snapshot, layout.workspace_id, device_id, now_millis);
        if (!saved_at) {
            count_skipped(skipped);
            continue;
        }
        if (read->snapshot.world_id != world_id) {
            count_skipped(skipped);
            continue;
        }
        listing.sessions.push_back(ListedSession{derive_session_ref(layout.workspace_id, device_id, world_id),
                                                 device_id, std::move(read->snapshot), *saved_at});
    }
    return listing;
}

Result<ws::PortableSessionSnapshot> read_portable_session_snapshot(const ActiveWorkspaceLayout& layout,
                                                                   std::string_view session_ref,
                                                                   std::string_view world_id) {
    VANTAREL_TRY(rules::require_canonical_uuid(world_id));
    if (!util::is_lower_hex_digest(session_ref)) return fail(ErrorKind::InvalidWorkspaceItem);
    std::uint64_t skipped = 0;
    const std::vector<fs::path> folders = VANTAREL_TRY(list_device_folders(layout.metadata_root, true, skipped));
    for (const fs::path& folder : folders) {
        const std::string device_id = folder.filename().string();
        if (derive_session_ref(layout.workspace_id, device_id, world_id) != session_ref) continue;
        SnapshotRead read = VANTAREL_TRY(read_session_snapshot_file(
            snapshot_path(folder, world_id), layout.workspace_id, device_id, util::now_unix_millis()));
        if (read.snapshot.world_id != world_id) return fail(ErrorKind::InvalidWorkspaceItem);
        return std::move(read.snapshot);
    }
    return fail(ErrorKind::NotFound);
}

Result<void> publish_portable_session_snapshot(const ActiveWorkspaceLayout& layout, std::string_view app_session_id,
                                               const records::WorkspaceSessionDto& session,
                                               std::int32_t max_open_items) {
    VANTAREL_TRY(rules::require_canonical_uuid(app_session_id));
    VANTAREL_TRY(rules::require_canonical_uuid(session.world_id));
    if (max_open_items != 16 && max_open_items != 32 && max_open_items != 64)
        return fail(ErrorKind::InvalidPreferences);
    const ws::LocalPresenceSettings settings = VANTAREL_TRY(load_or_create_presence_settings(layout));

    ws::PortableSessionSnapshot snapshot;
    const std::size_t looked_at = std::min(session.items.size(), kMaxSnapshotItems);
    for (std::size_t i = 0; i < looked_at; ++i)
        if (auto item = portable_item(session.items[i])) snapshot.items.push_back(std::move(item).value());
    if (session.active_item_id &&
        std::any_of(snapshot.items.begin(), snapshot.items.end(),
                    [&](const ws::PortableSessionItem& item) { return item.id == *session.active_item_id; }))
        snapshot.active_item_id = session.active_item_id;

    const std::int64_t now = util::now_unix_millis();
    snapshot.format = std::string(ws::kSessionSnapshotFormat);
    snapshot.format_version = 1;
    snapshot.workspace_id = layout.workspace_id;
    snapshot.device_id = layout.device_id;
    snapshot.app_session_id = std::string(app_session_id);
    snapshot.device_name = settings.device_name;
    snapshot.app_version = std::string(util::app_version());
    snapshot.saved_at = util::format_rfc3339_millis(now);
    snapshot.world_id = session.world_id;
    snapshot.session_revision = std::max<std::int64_t>(session.revision, 1);
    snapshot.max_open_items = max_open_items;
    VANTAREL_TRY(validate_session_snapshot(snapshot, layout.workspace_id, layout.device_id, now));

    VANTAREL_TRY(ensure_device_sessions_dir(layout));
    return replace_document_file(
        snapshot_path(layout.metadata_root / "device-state" / layout.device_id, session.world_id), snapshot,
        kSessionSnapshotCap);
}

}  // namespace vantarel::portable
