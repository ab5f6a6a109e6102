/*
 * Keeps this device's presence settings, publishes its profile and presence record in the
 * workspace, and turns the other devices' folders into a listing. Loading settings comes first on
 * each write path, since the name, colour and sharing choice there go into what is published. A
 * heartbeat then passes through a bounds check, the sharing choice and a sequence taken from the
 * record it replaces. Writing and listing share validate_presence_record, so a record is held to
 * one set of rules on both sides. While scanning, a bad entry adds to a skipped count and does not
 * end the scan.
 */
#include "portable/device_presence.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

#include "json/number.hpp"
#include "portable/folder_steps.hpp"
#include "portable/record_times.hpp"
#include "rules/canonical_text.hpp"
#include "util/app_version.hpp"

#include "portable/workspace_documents.hpp"
#include "records/workspace/device.hpp"
#include "rules/identity_labels.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

// Counted in Unicode scalars, not bytes, so a name of 64 accented letters still fits.
constexpr std::size_t kMaxDeviceNameScalars = 64;
// Position and yaw limits apply both before a heartbeat is written and when a record is validated;
// changing one makes devices with different limits disagree on which records are valid.
constexpr double kMaxPosition = 10'000;
constexpr double kMaxYaw = 1'000;
// derive_avatar_color picks by index, so reordering or resizing this list changes the colour newly
// derived for an existing id. Entries must be upper case to pass validate_avatar_color.
constexpr std::array<std::string_view, 8> kAvatarColors = {"#2563EB", "#7C3AED", "#DB2777", "#DC2626",
                                                           "#EA580C", "#0F766E", "#15803D", "#4F46E5"};

// Inclusive on both sides of zero: with a limit of 10000, -10000 passes and 10000.5 fails. NaN and
// the infinities fail too.
bool bounded(double value, double limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

fs::path settings_path(const ActiveWorkspaceLayout& layout) {
    return layout.local_data_dir / std::string(kPresenceSettingsFileName);
}
fs::path own_device_folder(const ActiveWorkspaceLayout& layout) {
    return layout.metadata_root / "device-state" / layout.device_id;
}
fs::path own_presence_path(const ActiveWorkspaceLayout& layout) {
    return own_device_folder(layout) / std::string(kPresenceFileName);
}

// Sharing starts switched on. An id beginning "3f2a91c4-" gives the name "Device 3f2a91c4", 15
// characters and so well inside the name limit.
ws::LocalPresenceSettings default_settings(std::string_view device_id) {
    ws::LocalPresenceSettings settings;
    settings.format = std::string(ws::kLocalPresenceSettingsFormat);
    settings.format_version = 1;
    settings.device_id = std::string(device_id);
    settings.device_name = "Device " + std::string(device_id.substr(0, 8));
    settings.share_presence = true;
    settings.avatar_color = derive_avatar_color(device_id);
    return settings;
}

Result<void> write_settings(const ActiveWorkspaceLayout& layout, const ws::LocalPresenceSettings& settings) {
    return replace_document_file(settings_path(layout), settings, kSmallDocumentCap);
}

// The device folder has to exist before the record can be replaced in it. The sequence continues
// from the stored record, 41 giving 42; when that record is missing or can't be read, it starts
// again at 1.
Result<void> write_presence_record(const ActiveWorkspaceLayout& layout, std::string_view app_session_id,
                                   const ws::LocalPresenceSettings& settings, const PresenceUpdate& update) {
    VANTAREL_TRY(ensure_device_sessions_dir(layout));
    std::uint64_t sequence = 1;
    if (auto previous = read_own_presence(layout)) {
        // Saturating below 2^53, where every reader of the record still reads it exactly.
        sequence =
            previous->sequence >= json::kLargestExactInteger ? json::kLargestExactInteger : previous->sequence + 1;
    }
    // A missing status has to be refused before the dereference further down.
    if (!update.status) return fail(ErrorKind::InvalidPreferences);
    ws::PresenceRecord record;
    record.format = std::string(ws::kPresenceRecordFormat);
    record.format_version = 1;
    record.workspace_id = layout.workspace_id;
    record.device_id = layout.device_id;
    record.app_session_id = std::string(app_session_id);
    record.device_name = settings.device_name;
    record.app_version = std::string(util::app_version());
    record.active_world_id = update.world_id;
    record.x = update.x;
    record.z = update.z;
    record.yaw = update.yaw;
    record.status = *update.status;
    record.heartbeat_at = now_text();
    record.sequence = sequence;
    record.avatar_color = settings.avatar_color;
    // The finished record goes through the check that listing devices apply, so one they would
    // skip as invalid is not stored and the previous record stays in place.
    VANTAREL_TRY(validate_presence_record(record, layout.workspace_id, layout.device_id, util::now_unix_millis()));
    return replace_document_file(own_presence_path(layout), record, kSmallDocumentCap);
}

// With no readable earlier record the result has no world and sits at position 0, 0 with yaw 0,
// which still passes the bounds.
PresenceUpdate offline_from_last(const ActiveWorkspaceLayout& layout) {
    PresenceUpdate update;
    update.status = ws::PortablePresenceStatus::Offline;
    if (auto last = read_own_presence(layout)) {
        update.world_id = last->active_world_id;
        update.x = last->x;
        update.z = last->z;
        update.yaw = last->yaw;
    }
    return update;
}

// The order matters: an offline record stays offline however old it is, while an old Away or
// Active one becomes Stale. An age of exactly 90000 ms is not yet stale, 90001 ms is. A heartbeat
// slightly in the future gives a negative age and counts as fresh.
ReportedPresence reported_status(const ws::PresenceRecord& record, std::int64_t heartbeat, std::int64_t now) {
    if (record.status == ws::PortablePresenceStatus::Offline) return ReportedPresence::Offline;
    if (now - heartbeat > kStalePresenceMillis) return ReportedPresence::Stale;
    return record.status == ws::PortablePresenceStatus::Away ? ReportedPresence::Away : ReportedPresence::Active;
}

}  // namespace

// ---- shared rules ------------------------------------------------------------------------------------

Result<void> validate_device_name(std::string_view name) {
    // The count is taken before the encoding is known to be valid, but a malformed name is refused
    // whatever the count says. Trimming is used only as a comparison: " Ada" is refused, not
    // shortened to "Ada".
    const std::size_t scalars = util::count_scalars(name);
    if (!util::is_valid_utf8(name) || scalars < 1 || scalars > kMaxDeviceNameScalars ||
        util::trim_white_space(name) != name || util::contains_control_character(name))
        return fail(ErrorKind::InvalidPreferences);
    return {};
}

Result<void> validate_avatar_color(std::string_view color) {
    // The size test comes first so that an empty text never reaches color[0].
    if (color.size() != 7 || color[0] != '#') return fail(ErrorKind::InvalidPreferences);
    // Lower-case digits are refused, so "#2563eb" fails where "#2563EB" passes.
    for (char c : color.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return fail(ErrorKind::InvalidPreferences);
    return {};
}

// Depends on the id alone, so the same id yields the same colour on any computer. The first digest
// byte picks the entry: 29 % 8 is 5, which gives "#0F766E". Eight entries divide the 256 byte
// values evenly; another count might favour some colours.
std::string derive_avatar_color(std::string_view device_id) {
    return std::string(kAvatarColors[util::sha256(device_id)[0] % kAvatarColors.size()]);
}

// Allows for clocks that disagree between devices: with now at 1000000, times up to 1300000 pass.
// There is no lower limit, as age is judged later by reported_status and an old record is still
// valid.
Result<std::int64_t> parse_recent_timestamp(std::string_view text, std::int64_t now_millis) {
    auto parsed = util::parse_rfc3339_millis(text);
    if (!parsed || *parsed > now_millis + kFutureToleranceMillis) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return *parsed;
}

// Hashes the label, a zero byte and then both ids, so a device has one stable reference within a
// workspace and a different one in another. Changing the order or the zero byte changes every
// reference.
std::string derive_device_ref(std::string_view workspace_id, std::string_view device_id) {
    std::string input(rules::kDeviceReferenceLabel);
    input.push_back('\0');
    input += workspace_id;
    input += device_id;
    return util::sha256_hex(std::string_view(input));
}

// Adds no more than the room left, so the sum can't wrap to a small number: two below the maximum,
// adding 5 adds only 2.
void count_skipped(std::uint64_t& skipped, std::uint64_t more) {
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - skipped;
    skipped += std::min(room, more);
}

Result<void> check_real_folder(const fs::path& folder) {
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a symbolic link and accept the folder it
    // points to.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ErrorKind::WorkspaceUnavailable);
    VANTAREL_TRY(check_placeholder_or_link(folder));
    return {};
}

// The loop is left only by break, so the directory handle is closed on the way out; a return added
// inside it would have to close the handle first. Failing to open device-state fails the call,
// whereas trouble with a single entry only raises `skipped`.
Result<std::vector<fs::path>> list_device_folders(const fs::path& metadata_root, bool require_sessions,
                                                  std::uint64_t& skipped) {
    const fs::path device_state = metadata_root / "device-state";
    if (!check_real_folder(device_state)) return fail(ErrorKind::WorkspaceUnavailable);
    DIR* listing = ::opendir(device_state.c_str());
    if (!listing) return Unexpected(CoreError::io(IoError::last_os_error()));
    std::vector<fs::path> taken;
    std::size_t seen = 0;
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, and
        // it must be cleared before each call because success leaves an old value there.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0) count_skipped(skipped);
            break;
        }
        const std::string name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Rejected entries use up the limit as well. The 129th entry adds one to `skipped` and
        // ends the scan, however many follow it.
        if (++seen > kMaxDeviceFolders) {
            count_skipped(skipped);
            break;
        }
        const fs::path folder = device_state / name;
        // The name is checked as text before the folder is examined, so stray files and oddly
        // named folders are counted without a look at the disk.
        if (!util::is_valid_utf8(name) || !rules::require_canonical_uuid(name) || !check_real_folder(folder)) {
            count_skipped(skipped);
            continue;
        }
        // Only the presence of the entry is tested, not its kind; a file or link called "sessions"
        // is enough to keep the folder.
        struct stat sessions {};
        if (require_sessions && ::lstat((folder / "sessions").c_str(), &sessions) != 0) continue;
        taken.push_back(folder);
    }
    ::closedir(listing);
    // readdir promises no order, so sorting gives callers the same sequence on each scan of the
    // same folders.
    std::sort(taken.begin(), taken.end());
    return taken;
}

// Looks at the folder's direct entries only. A read error counts as one and ends the scan;
// reaching the entry limit ends it without adding anything, so the result is a lower bound for a
// large folder.
Result<std::uint64_t> count_conflicted_and_partial_files(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return Unexpected(CoreError::io(IoError::last_os_error()));
    std::uint64_t count = 0;
    std::size_t seen = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0) ++count;
            break;
        }
        const std::string_view raw(entry->d_name);
        if (raw == "." || raw == "..") continue;
        if (++seen > kMaxCountedEntries) break;
        // The name is copied and repaired to valid UTF-8 before matching. Lower-casing touches
        // ASCII letters only, so "presence (Conflicted Copy).json" and "DEVICE.PARTIAL" both
        // match.
        std::string name = util::utf8_lossy(raw);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (name.find("conflicted copy") != std::string::npos || name.ends_with(".partial")) ++count;
    }
    ::closedir(listing);
    return count;
}

// The workspace root is checked first because create_directories makes all missing parents:
// without the check, an absent workspace could be recreated as an empty folder. Folders that
// already exist are not an error.
Result<void> ensure_device_sessions_dir(const ActiveWorkspaceLayout& layout) {
    VANTAREL_TRY(require_workspace_folder(layout.managed_root));
    std::error_code ec;
    fs::create_directories(own_device_folder(layout) / "sessions", ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    return ensure_workspace_metadata_layout(layout.managed_root, layout.device_id);
}

// ---- settings ----------------------------------------------------------------------------------------

Result<ws::LocalPresenceSettings> load_or_create_presence_settings(const ActiveWorkspaceLayout& layout) {
    const fs::path file = settings_path(layout);
    if (!metadata_readable(file)) {
        ws::LocalPresenceSettings settings = default_settings(layout.device_id);
        VANTAREL_TRY(write_settings(layout, settings));
        return settings;
    }
    ws::LocalPresenceSettings settings =
        VANTAREL_TRY(read_workspace_document<ws::LocalPresenceSettings>(file, kSmallDocumentCap));
    if (settings.format != ws::kLocalPresenceSettingsFormat || settings.format_version != 1)
        return fail(ErrorKind::CorruptData);
    // The name is checked before the rewrite so that a bad one isn't stored again under the new
    // id. The old colour needs no such check, as it is replaced; both fields are still checked
    // below before they are returned.
    if (settings.device_id != layout.device_id) {
        // The identity was renewed: the name and the choice stay, the colour follows the new id.
        VANTAREL_TRY(validate_device_name(settings.device_name));
        settings.device_id = layout.device_id;
        settings.avatar_color = derive_avatar_color(layout.device_id);
        VANTAREL_TRY(write_settings(layout, settings));
    }
    VANTAREL_TRY(validate_device_name(settings.device_name));
    VANTAREL_TRY(validate_avatar_color(settings.avatar_color));
    return settings;
}

// Stamped with the current time, so each call rewrites the file even when name and colour are
// unchanged. The folder is prepared first because the profile is stored in it.
Result<void> write_device_profile(const ActiveWorkspaceLayout& layout, const ws::LocalPresenceSettings& settings) {
    ws::DeviceProfileRecord profile;
    profile.format = std::string(ws::kDeviceProfileFormat);
    profile.format_version = 1;
    profile.workspace_id = layout.workspace_id;
    profile.device_id = layout.device_id;
    profile.device_name = settings.device_name;
    profile.app_version = std::string(util::app_version());
    profile.avatar_color = settings.avatar_color;
    profile.updated_at = now_text();
    VANTAREL_TRY(ensure_device_sessions_dir(layout));
    return replace_document_file(own_device_folder(layout) / std::string(kDeviceProfileFileName), profile,
                                 kSmallDocumentCap);
}

// A profile that can't be written fails the whole load, although settings created or renewed on
// the way stay stored.
Result<ws::LocalPresenceSettings> load_device_presence_settings(const ActiveWorkspaceLayout& layout) {
    ws::LocalPresenceSettings settings = VANTAREL_TRY(load_or_create_presence_settings(layout));
    VANTAREL_TRY(write_device_profile(layout, settings));
    return settings;
}

Result<ws::LocalPresenceSettings> save_device_presence_settings(const ActiveWorkspaceLayout& layout,
                                                                std::string_view app_session_id,
                                                                std::string_view device_name, bool share_presence) {
    // Both arguments are checked before anything is read or written, so a bad name or session id
    // leaves the stored settings untouched.
    VANTAREL_TRY(validate_device_name(device_name));
    VANTAREL_TRY(rules::require_canonical_uuid(app_session_id));
    ws::LocalPresenceSettings settings = VANTAREL_TRY(load_or_create_presence_settings(layout));
    settings.device_name = std::string(device_name);
    settings.share_presence = share_presence;
    if (settings.format != ws::kLocalPresenceSettingsFormat || settings.format_version != 1 ||
        settings.device_id != layout.device_id)
        return fail(ErrorKind::CorruptData);
    VANTAREL_TRY(validate_device_name(settings.device_name));
    VANTAREL_TRY(validate_avatar_color(settings.avatar_color));
    // Settings go first, then the profile, then the offline record. There is no rollback: if a
    // later write fails, the new name and choice are already in effect for the next load.
    VANTAREL_TRY(write_settings(layout, settings));
    VANTAREL_TRY(write_device_profile(layout, settings));
    // Without this the last heartbeat would stay visible as active until it went stale. Turning
    // sharing on writes no record here; the next heartbeat does that.
    if (!share_presence)
        VANTAREL_TRY(write_presence_record(layout, app_session_id, settings, offline_from_last(layout)));
    return settings;
}

// ---- presence records --------------------------------------------------------------------------------

Result<ws::PresenceRecord> read_own_presence(const ActiveWorkspaceLayout& layout) {
    // Returns the record as parsed, without validate_presence_record. Callers in this file treat
    // any failure as having no earlier record.
    return read_workspace_document<ws::PresenceRecord>(own_presence_path(layout), kSmallDocumentCap);
}

Result<void> write_device_presence(const ActiveWorkspaceLayout& layout, std::string_view app_session_id,
                                   const PresenceUpdate& update) {
    VANTAREL_TRY(rules::require_canonical_uuid(app_session_id));
    if (update.world_id) VANTAREL_TRY(rules::require_canonical_uuid(*update.world_id));
    if (!bounded(update.x, kMaxPosition) || !bounded(update.z, kMaxPosition) || !bounded(update.yaw, kMaxYaw))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    const ws::LocalPresenceSettings settings = VANTAREL_TRY(load_or_create_presence_settings(layout));
    // Dropping the update reports success, so callers need not know the sharing choice. An empty
    // status also differs from Offline and is dropped here, so it is refused only while sharing is
    // on. Offline passes so that a closing device can still replace its last record.
    if (!settings.share_presence && update.status != ws::PortablePresenceStatus::Offline) return {};
    return write_presence_record(layout, app_session_id, settings, update);
}

Result<void> mark_device_presence_offline(const ActiveWorkspaceLayout& layout, std::string_view app_session_id) {
    // Goes through the ordinary heartbeat checks, so an earlier record with a position out of
    // bounds makes this fail instead of being copied on.
    return write_device_presence(layout, app_session_id, offline_from_last(layout));
}

// The caller supplies the ids it expects, for a listing the folder's name, so a record copied into
// another device's folder or workspace fails. The version must be 1 to 32 bytes long. Status and
// age are not judged here, so an old or offline record can be valid.
Result<std::int64_t> validate_presence_record(const ws::PresenceRecord& record, std::string_view workspace_id,
                                              std::string_view device_id, std::int64_t now_millis) {
    if (record.format != ws::kPresenceRecordFormat || record.format_version != 1 ||
        record.workspace_id != workspace_id || record.device_id != device_id || record.sequence < 1 ||
        record.app_version.empty() || record.app_version.size() > 32)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(rules::require_canonical_uuid(device_id));
    VANTAREL_TRY(rules::require_canonical_uuid(record.app_session_id));
    VANTAREL_TRY(validate_device_name(record.device_name));
    VANTAREL_TRY(validate_avatar_color(record.avatar_color));
    if (!bounded(record.x, kMaxPosition) || !bounded(record.z, kMaxPosition) || !bounded(record.yaw, kMaxYaw))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    if (record.active_world_id) VANTAREL_TRY(rules::require_canonical_uuid(*record.active_world_id));
    return parse_recent_timestamp(record.heartbeat_at, now_millis);
}

std::optional<std::string> read_device_name(const ActiveWorkspaceLayout& layout, std::string_view device_id,
                                            std::int64_t now_millis) {
    // The id becomes part of a path next, so it must be canonical first; a text such as "../other"
    // ends here.
    if (!rules::require_canonical_uuid(device_id)) return std::nullopt;
    const fs::path folder = layout.metadata_root / "device-state" / std::string(device_id);
    if (!check_real_folder(folder)) return std::nullopt;
    auto profile = read_workspace_document<ws::DeviceProfileRecord>(folder / std::string(kDeviceProfileFileName),
                                                                    kSmallDocumentCap);
    // The profile has no time check, so its name is usable however old it is. Any mismatch moves
    // on to the presence record instead of failing.
    if (profile && profile->format == ws::kDeviceProfileFormat && profile->format_version == 1 &&
        profile->workspace_id == layout.workspace_id && profile->device_id == device_id &&
        validate_device_name(profile->device_name))
        return std::move(profile->device_name);
    auto record =
        read_workspace_document<ws::PresenceRecord>(folder / std::string(kPresenceFileName), kSmallDocumentCap);
    // The full record check applies, so a heartbeat too far in the future hides the name as well;
    // an old one does not.
    if (record && validate_presence_record(*record, layout.workspace_id, device_id, now_millis))
        return std::move(record->device_name);
    return std::nullopt;
}

// Bad records cost only themselves: each is counted and the loop goes on. The call fails only when
// the metadata layout can't be ensured or the device folders can't be listed.
Result<PresenceListing> collect_device_presence(const ActiveWorkspaceLayout& layout, std::int64_t now_millis) {
    VANTAREL_TRY(ensure_workspace_metadata_layout(layout.managed_root, layout.device_id));
    PresenceListing listing;
    const std::vector<fs::path> folders =
        VANTAREL_TRY(list_device_folders(layout.metadata_root, false, listing.skipped_invalid_files));
    for (const fs::path& folder : folders) {
        const std::string device_id = folder.filename().string();
        // Skipped before any counting, so conflicted or partial files in this device's own folder
        // don't show up in the total.
        if (device_id == layout.device_id) continue;
        // A folder that can't be opened for counting adds nothing, and its presence record is
        // still tried.
        if (auto counted = count_conflicted_and_partial_files(folder))
            count_skipped(listing.skipped_invalid_files, *counted);
        const fs::path file = folder / std::string(kPresenceFileName);
        struct stat st {};
        // Tells a device that has no presence record, which is normal and not counted, from one
        // whose record is there but can't be read, which is counted below.
        if (::lstat(file.c_str(), &st) != 0) continue;
        auto record = read_workspace_document<ws::PresenceRecord>(file, kSmallDocumentCap);
        if (!record) {
            count_skipped(listing.skipped_invalid_files);
            continue;
        }
        auto heartbeat = validate_presence_record(*record, layout.workspace_id, device_id, now_millis);
        if (!heartbeat) {
            count_skipped(listing.skipped_invalid_files);
            continue;
        }
        ListedPresence listed;
        listed.device_ref = derive_device_ref(layout.workspace_id, device_id);
        listed.status = reported_status(*record, *heartbeat, now_millis);
        listed.last_seen_at = *heartbeat;
        // Moved last, because the status above is still derived from the record.
        listed.record = std::move(record).value();
        listing.devices.push_back(std::move(listed));
    }
    return listing;
}

}  // namespace vantarel::portable
