/*
 * Turns the portable module's records into those the interface reads, and the interface's presence
 * input into a portable update. Choosing a workspace takes two calls that meet in the caller's
 * WorkspaceSelectionState: collect_workspace_candidates stores an inspected folder under a fresh
 * id, and activate_workspace takes it out again by that id. The presence and session calls work on
 * the workspace layout they are given and keep nothing between calls. A portable step that fails
 * ends the call with its error, so no half-filled record is answered.
 */
#include "commands/workspace/portable_workspace_service.hpp"

#include <algorithm>

#include "dispatch/workspace_selections.hpp"
#include "portable/device_presence.hpp"
#include "portable/session_snapshots.hpp"
#include "portable/workspace_registry.hpp"
#include "portable/workspace_selection.hpp"
#include "records/commands/presence.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

namespace ws = records::workspace;

// Only the first eight characters of the device id leave here: "3f2a9c17-55d0" goes out as
// "3f2a9c17". The cut counts Unicode scalars, not bytes, so it cannot split a multi-byte
// character.
records::DevicePresenceSettingsDto settings_record(const ws::LocalPresenceSettings& settings) {
    return records::DevicePresenceSettingsDto{std::string(util::truncate_scalars(settings.device_id, 8)),
                                              settings.device_name, settings.share_presence, settings.avatar_color};
}

// Offline leaves the switch and shares the last return, so a value outside the four enumerators
// also reads as Offline. Without a default label the compiler can warn when an enumerator is added
// and not mapped.
records::DevicePresenceStatus reported(portable::ReportedPresence status) {
    switch (status) {
    case portable::ReportedPresence::Active: return records::DevicePresenceStatus::Active;
    case portable::ReportedPresence::Away: return records::DevicePresenceStatus::Away;
    case portable::ReportedPresence::Stale: return records::DevicePresenceStatus::Stale;
    case portable::ReportedPresence::Offline: break;
    }
    return records::DevicePresenceStatus::Offline;
}

// Stale has no counterpart among the statuses a device can write, so it gives nullopt where the
// other three map one to one.
std::optional<ws::PortablePresenceStatus> written(records::DevicePresenceStatus status) {
    switch (status) {
    case records::DevicePresenceStatus::Active: return ws::PortablePresenceStatus::Active;
    case records::DevicePresenceStatus::Away: return ws::PortablePresenceStatus::Away;
    case records::DevicePresenceStatus::Offline: return ws::PortablePresenceStatus::Offline;
    case records::DevicePresenceStatus::Stale: break;
    }
    return std::nullopt;
}

}  // namespace

Result<records::WorkspaceSelectionDto> PortableWorkspaceOperations::collect_workspace_candidates(
    dispatch::WorkspaceSelectionState& selections, const std::filesystem::path& folder, bool create_new) {
    portable::WorkspaceCandidate candidate = VANTAREL_TRY(portable::inspect_workspace_candidate(folder, create_new));
    // The id is drawn before anything is stored, so a failure here leaves the selections as they
    // were.
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::Crypto);
    records::WorkspaceSelectionDto out;
    out.selection_id = id->to_string();
    out.display_name = portable::workspace_display_name(candidate.folder);
    out.provider = portable::workspace_provider(candidate.folder);
    out.existing_workspace = candidate.manifest.has_value();
    out.non_empty = candidate.non_empty;
    // A folder without a manifest has no workspace id to shorten, so the field keeps its default
    // and existing_workspace is false.
    if (candidate.manifest)
        out.workspace_id_short = std::string(util::truncate_scalars(candidate.manifest->workspace_id, 8));
    // This must stay the last use of the candidate: the lines above read its folder and manifest,
    // which the move gives away. The id is passed without a move because the answer still carries
    // it.
    selections.add(out.selection_id, std::move(candidate));
    return out;
}

Result<void> PortableWorkspaceOperations::activate_workspace(dispatch::WorkspaceSelectionState& selections,
                                                             const std::filesystem::path& data_dir,
                                                             std::string_view selection_id, bool confirm_non_empty) {
    // Used up here, whatever follows.
    auto candidate = selections.take(selection_id);
    // Covers an id that was never handed out as well as one that an earlier call has used up.
    if (!candidate) return fail(ErrorKind::WorkspaceSelectionExpired);
    VANTAREL_TRY(portable::activate_workspace_candidate(data_dir, *candidate, confirm_non_empty));
    return {};
}

Result<records::DevicePresenceSettingsDto> PortableWorkspaceOperations::load_device_presence_settings(
    const storage::WorkspaceLayout& workspace) {
    return settings_record(VANTAREL_TRY(portable::load_device_presence_settings(workspace)));
}

Result<records::DevicePresenceSettingsDto> PortableWorkspaceOperations::save_device_presence_settings(
    const storage::WorkspaceLayout& workspace, std::string_view device_name, bool share_presence,
    std::string_view app_session_id) {
    // The session id moves ahead of the device name in the portable call. Both are string views
    // here, so mixing them up could compile unnoticed. The answer is built from what the save
    // returns, not from the arguments.
    return settings_record(
        VANTAREL_TRY(portable::save_device_presence_settings(workspace, app_session_id, device_name, share_presence)));
}

Result<void> PortableWorkspaceOperations::write_device_presence(const storage::WorkspaceLayout& workspace,
                                                                std::string_view app_session_id,
                                                                const records::DevicePresenceUpdateInput& input) {
    // Filled by position, so the order must follow the fields of PresenceUpdate. The status alone
    // is translated; world, position and yaw go on as received.
    portable::PresenceUpdate update{input.world_id, input.x, input.z, input.yaw, written(input.status)};
    return portable::write_device_presence(workspace, app_session_id, update);
}

Result<records::DevicePresenceListDto> PortableWorkspaceOperations::collect_device_presence(
    const storage::WorkspaceLayout& workspace) {
    // The clock is read once for the whole listing, in Unix milliseconds, rather than once per
    // device.
    portable::PresenceListing listing =
        VANTAREL_TRY(portable::collect_device_presence(workspace, util::now_unix_millis()));
    records::DevicePresenceListDto out;
    // Files left out as invalid do not fail the call; the interface gets their number beside the
    // entries that could be read.
    out.skipped_invalid_files = listing.skipped_invalid_files;
    for (portable::ListedPresence& device : listing.devices) {
        // A reference into the local listing, so its strings can be moved out instead of copied.
        // The status comes from the listing's entry, not from this record.
        ws::PresenceRecord& r = device.record;
        out.devices.push_back(records::DevicePresenceEntryDto{std::move(device.device_ref), std::move(r.device_name),
                                                              std::move(r.app_version), std::move(r.active_world_id),
                                                              r.x, r.z, r.yaw, reported(device.status),
                                                              device.last_seen_at, std::move(r.avatar_color)});
    }
    // Sorting waits until the entries are in the interface's form, which the comparison takes.
    // std::sort is not stable: entries that compare equal may end up in either order.
    std::sort(out.devices.begin(), out.devices.end(), records::presence_listed_before);
    return out;
}

Result<records::PortableSessionListDto> PortableWorkspaceOperations::collect_portable_sessions(
    const storage::WorkspaceLayout& workspace, std::string_view world_id) {
    portable::SessionListing listing =
        VANTAREL_TRY(portable::collect_portable_sessions(workspace, world_id, util::now_unix_millis()));
    records::PortableSessionListDto out;
    out.skipped_invalid_files = listing.skipped_invalid_files;
    for (portable::ListedSession& session : listing.sessions) {
        // Counted first, because the count reads the snapshot whose strings are moved out just
        // below.
        const portable::SessionItemCounts counts = portable::count_session_items(session.snapshot);
        // The last field marks sessions saved by this device: with device id "a1" in the workspace
        // layout, a session from "a1" gets true and one from "b2" false.
        out.sessions.push_back(records::PortableSessionSummaryDto{
            std::move(session.session_ref), std::move(session.snapshot.device_name),
            std::move(session.snapshot.world_id), counts.items, counts.unavailable, counts.suspended, session.saved_at,
            session.device_id == workspace.device_id});
    }
    std::sort(out.sessions.begin(), out.sessions.end(), records::session_listed_before);
    return out;
}

}  // namespace vantarel::commands
