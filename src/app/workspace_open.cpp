/*
 * Opens the workspace the program works in and answers its layout, creating on first use whatever
 * is missing. The device identity is loaded first; then a registry file leads to the folder it
 * names as active, and without one the default folder in Documents is opened or made into a
 * workspace. Both ways read the folder's manifest, claim the device id inside the workspace and
 * end in build_layout. The default way also copies an earlier database into place and writes the
 * registry after that, so a start that fails before then takes the same way again. Damaged
 * documents are reported, never replaced.
 */
#include "app/workspace_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "app/document_files.hpp"
#include "platform/durable_files.hpp"
#include "platform/known_folders.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/device.hpp"
#include "records/workspace/manifest.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::app {
namespace {

namespace ws = records::workspace;
namespace fs = std::filesystem;

// Counted in Unicode scalars, not bytes. New names are cut to it, and a registry holding a longer
// display name or provider is refused.
constexpr std::size_t kDisplayNameLimit = 80;
constexpr std::string_view kCustomFolderProvider = "Custom folder";
constexpr std::string_view kFallbackDisplayName = "Vantarel workspace";
// One pass is used up by a lost race for the claim file as well as by a device id that turns out
// to be taken.
constexpr int kClaimAttempts = 4;
// The bounds of an earlier database that may be copied. The floor also guarantees that the 16
// header bytes compared after the copy are there; it is not applied to the write-ahead log, which
// may be shorter or empty.
constexpr std::uint64_t kMinDatabaseBytes = 100;
constexpr std::uint64_t kMaxDatabaseBytes = 16ull * 1024 * 1024 * 1024;

// `device_id` names this device's folder inside a workspace; `installation_id` tells which
// installation holds that folder, so two installations that share a device id can be told apart.
struct DeviceIdentity {
    std::string device_id;
    std::string installation_id;
};

bool is_canonical_uuid(std::string_view text) { return util::Uuid::parse_canonical(text).has_value(); }

Result<std::string> new_uuid_text() {
    auto id = util::Uuid::new_v4();
    if (!id) return Unexpected(CoreError(ErrorKind::Crypto));
    return id->to_string();
}

std::string now_text() { return util::format_rfc3339_millis(util::now_unix_millis()); }

bool is_rfc3339(std::string_view text) { return util::parse_rfc3339_millis(text).has_value(); }

// A directory that is already there is no error, so this can be repeated on each start.
Result<void> make_directories(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    return {};
}

// ---- documents ---------------------------------------------------------------------------------------

template <class T>
Result<T> read_document_file(const fs::path& path) {
    return portable::read_workspace_document<T>(path, portable::kSmallDocumentCap);
}

// `replace`: the device's own records, rewritten whole; otherwise a claim, created once and never over
// another installation's.
template <class T>
Result<void> write_document_file(const fs::path& path, const T& record, bool replace) {
    // This way overwrites what is there. The other one goes through create_file_durably, which the
    // claim relies on to fail when another process has made the file first.
    if (replace) return portable::replace_document_file(path, record, portable::kSmallDocumentCap);
    auto text = ws::write_document(record);
    if (!text) {
        // A record that is too large keeps an error of its own; other failures to write it out as
        // text are reported as corrupt data.
        if (text.error().failure == ws::DocumentFailure::LimitExceeded)
            return Unexpected(CoreError(ErrorKind::PortableWorkspaceLimitExceeded));
        return Unexpected(CoreError(ErrorKind::CorruptData));
    }
    return platform::as_core_result(platform::create_file_durably(path, *text, portable::kDocumentMode));
}

// ---- device identity ---------------------------------------------------------------------------------

Result<DeviceIdentity> write_new_identity(const fs::path& device_file, std::optional<std::string> keep_device_id,
                                          std::optional<std::string> keep_created_at) {
    // The installation id is new on each call, even when the device id and creation time are kept.
    // The identity is answered after the file was written, so a caller never works with ids that
    // are not stored.
    ws::DeviceRecord record;
    record.format = std::string(ws::kDeviceRecordFormat);
    record.device_id = keep_device_id ? *keep_device_id : VANTAREL_TRY(new_uuid_text());
    record.created_at = keep_created_at ? *keep_created_at : now_text();
    record.installation_id = VANTAREL_TRY(new_uuid_text());
    VANTAREL_TRY(write_document_file(device_file, record, true));
    return DeviceIdentity{record.device_id, *record.installation_id};
}

Result<DeviceIdentity> load_or_create_device(const fs::path& data_dir) {
    const fs::path file = data_dir / kDeviceFileName;
    // Only a missing file leads to a new identity. One that cannot be read or does not pass the
    // checks below ends the opening, since a silent replacement would cut this device off from its
    // folder in each workspace.
    if (!entry_exists(file)) return write_new_identity(file, std::nullopt, std::nullopt);
    ws::DeviceRecord record = VANTAREL_TRY(read_document_file<ws::DeviceRecord>(file));
    // A wrong format or time counts as corrupt data, while a malformed id below counts as invalid
    // workspace metadata.
    if (record.format != ws::kDeviceRecordFormat || !is_rfc3339(record.created_at))
        return Unexpected(CoreError(ErrorKind::CorruptData));
    if (!is_canonical_uuid(record.device_id) || (record.installation_id && !is_canonical_uuid(*record.installation_id)))
        return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    // An identity without an installation id keeps its device id and gets one.
    if (!record.installation_id) return write_new_identity(file, record.device_id, record.created_at);
    return DeviceIdentity{record.device_id, *record.installation_id};
}

// ---- workspace folder --------------------------------------------------------------------------------

fs::path manifest_path(const fs::path& root) { return root / storage::kMetadataFolderName / "workspace.json"; }

// An accessible, listable, writable directory (not a link); with `require_manifest`, one that holds a
// manifest file.
Result<void> probe_workspace_root(const fs::path& root, bool require_manifest) {
    struct stat st {};
    // lstat looks at the last part of the path itself, so a root that is a link is refused even
    // when it leads to a directory. Links further up the path are still followed.
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
    DIR* listing = ::opendir(root.c_str());
    if (!listing) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
    ::closedir(listing);

    const fs::path probe = root / (".vantarel-write-probe-" + VANTAREL_TRY(new_uuid_text()));
    // Actually creating a file shows more than permission bits can, for example on a file system
    // mounted read-only. With O_EXCL and a fresh UUID in the name, no existing file can be opened
    // or changed by the probe.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
    const bool flushed = ::fsync(fd) == 0;
    // Taken at once, because close and unlink may overwrite errno.
    IoError flush_error = flushed ? IoError() : IoError::last_os_error();
    ::close(fd);
    // Removed before the flush result is looked at, so that a failed flush does not leave the
    // probe file in the user's folder.
    const bool removed = ::unlink(probe.c_str()) == 0;
    if (!flushed) return Unexpected(CoreError::io(std::move(flush_error)));
    if (!removed) return Unexpected(CoreError::io(IoError::last_os_error()));

    if (require_manifest) {
        struct stat manifest {};
        // Unlike the root, the manifest may be reached through a link, since stat follows it; what
        // it leads to must be a regular file.
        if (::stat(manifest_path(root).c_str(), &manifest) != 0 || !S_ISREG(manifest.st_mode))
            return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    }
    return {};
}

// The version must be exactly 1, and the manifest must not ask for a newer reader: version 1 with
// a minimum reader version of 2 is refused.
Result<void> check_manifest(const ws::WorkspaceManifest& manifest) {
    if (manifest.format != ws::kWorkspaceManifestFormat || manifest.format_version != 1 ||
        manifest.minimum_reader_version > 1 || !is_rfc3339(manifest.created_at) ||
        !is_canonical_uuid(manifest.workspace_id))
        return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    return {};
}

// A read error is passed on unchanged. open_default_workspace depends on this to tell a missing
// manifest, which it may create, from a damaged one.
Result<ws::WorkspaceManifest> read_workspace_manifest(const fs::path& root) {
    ws::WorkspaceManifest manifest = VANTAREL_TRY(read_document_file<ws::WorkspaceManifest>(manifest_path(root)));
    VANTAREL_TRY(check_manifest(manifest));
    return manifest;
}

// Makes `root` a workspace with a new id. The folder is probed first, so nothing is laid out in a
// place that cannot be written, and the metadata folders are prepared before the manifest that
// goes into them.
Result<ws::WorkspaceManifest> create_workspace_manifest(const fs::path& root, std::string_view device_id) {
    VANTAREL_TRY(probe_workspace_root(root, false));
    ws::WorkspaceManifest manifest;
    manifest.format = std::string(ws::kWorkspaceManifestFormat);
    manifest.format_version = 1;
    manifest.workspace_id = VANTAREL_TRY(new_uuid_text());
    manifest.created_at = now_text();
    manifest.minimum_reader_version = 1;
    VANTAREL_TRY(portable::prepare_workspace_metadata_layout(root, device_id));
    // Never over an existing manifest: the folder may have become a workspace in the meantime.
    struct stat existing {};
    if (::stat(manifest_path(root).c_str(), &existing) == 0) return Unexpected(CoreError(ErrorKind::WorkspaceIdentityMismatch));
    VANTAREL_TRY(portable::write_workspace_document(root, device_id, manifest_path(root), manifest,
                                                    portable::kSmallDocumentCap));
    // What is answered is the manifest as read back, not the one in memory. If another process
    // wrote its own in between, the ids differ and the opening fails, so no database or claim is
    // made for an id the folder does not carry.
    ws::WorkspaceManifest stored = VANTAREL_TRY(read_workspace_manifest(root));
    if (stored.workspace_id != manifest.workspace_id) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    return stored;
}

// Records that this installation holds the device id in the workspace; an id claimed by another
// installation makes this one take a fresh identity.
Result<DeviceIdentity> claim_workspace_device(const fs::path& data_dir, const fs::path& root,
                                              const ws::WorkspaceManifest& manifest, DeviceIdentity identity) {
    // A pass ends in one of three ways: the claim carries this installation's id and the identity
    // is answered, an error is returned, or another pass follows because the claim was lost or
    // belongs to someone else.
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const fs::path folder = root / storage::kMetadataFolderName / "device-state" / identity.device_id;
        VANTAREL_TRY(make_directories(folder));
        const fs::path claim_file = folder / "installation.json";
        if (!entry_exists(claim_file)) {
            ws::WorkspaceDeviceClaim claim;
            claim.format = std::string(ws::kWorkspaceDeviceClaimFormat);
            claim.format_version = 1;
            claim.workspace_id = manifest.workspace_id;
            claim.device_id = identity.device_id;
            claim.installation_id = identity.installation_id;
            claim.created_at = now_text();
            if (auto written = write_document_file(claim_file, claim, false); !written) {
                // The next pass finds the file present and reads whose claim it is; had it failed
                // for another reason, the file would be absent and the error is returned.
                if (entry_exists(claim_file)) continue;  // another process claimed it meanwhile
                return Unexpected(std::move(written).error());
            }
        }
        // Read back even when just written, so a new claim and an old one pass the same checks.
        ws::WorkspaceDeviceClaim claim = VANTAREL_TRY(read_document_file<ws::WorkspaceDeviceClaim>(claim_file));
        if (claim.format != ws::kWorkspaceDeviceClaimFormat || claim.format_version != 1 ||
            claim.workspace_id != manifest.workspace_id || claim.device_id != identity.device_id ||
            !is_rfc3339(claim.created_at) || !is_canonical_uuid(claim.installation_id))
            return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
        if (claim.installation_id == identity.installation_id) return identity;
        // The id belongs to another installation, as when a data folder was copied and one copy
        // has since renewed its installation id. Say device D is claimed by A and this
        // installation is B: the device file gets a new pair D2 and B2, and the next pass claims
        // the folder of D2. The folder of D stays untouched.
        identity = VANTAREL_TRY(write_new_identity(data_dir / kDeviceFileName, std::nullopt, std::nullopt));
    }
    // Reached when no pass ended with a matching claim. The device file keeps whichever identity
    // was written last, and the next start begins with that one.
    return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
}

// ---- registry ----------------------------------------------------------------------------------------

std::string workspace_display_name(const fs::path& root) {
    std::string name = root.filename().string();
    // A path ending in a slash has an empty last part: "/home/work/" gives "work" through its
    // parent. The root "/" stays empty and ends up with the fallback name.
    if (name.empty()) name = root.parent_path().filename().string();
    // File names on Linux are plain bytes, so the name is made valid UTF-8 before scalars are
    // counted and cut. Control characters become U+FFFD, which keeps line breaks out of the shown
    // name.
    std::string shown = util::replace_control_characters(
        util::truncate_scalars(util::utf8_lossy(name), kDisplayNameLimit), "\xEF\xBF\xBD");
    if (util::trim_white_space(shown).empty()) return std::string(kFallbackDisplayName);
    return shown;
}

// One bad entry refuses the whole registry. That the active id is among the entries is not checked
// here; open_registered_workspace finds that out when it looks the entry up.
Result<void> validate_registry(const ws::WorkspaceRegistry& registry) {
    if (registry.format != ws::kWorkspaceRegistryFormat || registry.format_version != 1 || registry.workspaces.empty() ||
        registry.workspaces.size() > kMaxRegisteredWorkspaces || !is_canonical_uuid(registry.active_workspace_id))
        return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    for (std::size_t i = 0; i < registry.workspaces.size(); ++i) {
        const ws::RegisteredWorkspace& entry = registry.workspaces[i];
        // Compares with the entries before this one only, which is enough: of two equal ids at
        // positions 0 and 2, the later one is caught. For the first entry the range is empty and
        // nothing is repeated.
        const bool repeated = std::any_of(registry.workspaces.begin(), registry.workspaces.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const ws::RegisteredWorkspace& e) { return e.workspace_id == entry.workspace_id; });
        if (!is_canonical_uuid(entry.workspace_id) || repeated || entry.platform != ws::kRunningPlatform ||
            util::count_scalars(entry.display_name) > kDisplayNameLimit ||
            util::count_scalars(entry.provider) > kDisplayNameLimit ||
            entry.root_native_hex.size() > ws::kMaxRootNativeHexLength)
            return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    }
    return {};
}

Result<void> register_active_workspace(const fs::path& data_dir, const fs::path& root,
                                       const ws::WorkspaceManifest& manifest) {
    const fs::path file = data_dir / kRegistryFileName;
    ws::WorkspaceRegistry registry;
    if (entry_exists(file)) {
        // An existing registry that cannot be read or is not valid stops the registration, so its
        // other entries are not lost by being written over.
        registry = VANTAREL_TRY(read_document_file<ws::WorkspaceRegistry>(file));
        VANTAREL_TRY(validate_registry(registry));
    } else {
        registry.format = std::string(ws::kWorkspaceRegistryFormat);
        registry.format_version = 1;
    }
    registry.active_workspace_id = manifest.workspace_id;
    // Removing the old entry before adding the new one keeps ids unique and takes over a changed
    // folder or name.
    std::erase_if(registry.workspaces,
                  [&](const ws::RegisteredWorkspace& e) { return e.workspace_id == manifest.workspace_id; });
    registry.workspaces.push_back(ws::RegisteredWorkspace{manifest.workspace_id, std::string(ws::kRunningPlatform),
                                                          ws::encode_native_root(root.native()),
                                                          std::string(kCustomFolderProvider),
                                                          workspace_display_name(root)});
    std::sort(registry.workspaces.begin(), registry.workspaces.end(),
              [](const ws::RegisteredWorkspace& a, const ws::RegisteredWorkspace& b) { return a.workspace_id < b.workspace_id; });
    // Checked again because the new entry can break a limit, through one workspace too many or a
    // root path that is too long in hex. The stored file then stays as it was. A new registry
    // passes only now, since an empty list is refused.
    VANTAREL_TRY(validate_registry(registry));
    return write_document_file(file, registry, true);
}

// ---- the earlier database ----------------------------------------------------------------------------

bool is_plain_file(const fs::path& path) {
    // Follows links, so a link to a regular file counts as one.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies `source` to a new `target` and flushes it; `min_bytes` 0 skips the size floor.
Result<void> copy_checked(const fs::path& source, const fs::path& target, std::uint64_t min_bytes) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < min_bytes ||
        static_cast<std::uint64_t>(st.st_size) > kMaxDatabaseBytes)
        return Unexpected(CoreError(ErrorKind::CorruptData));
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    // O_EXCL makes an existing target an error instead of overwriting it, and mode 0600 keeps the
    // copy private to the user.
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // Taken before close, which may change errno.
        IoError error = IoError::last_os_error();
        ::close(in);
        return Unexpected(CoreError::io(std::move(error)));
    }
    std::optional<IoError> failure;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { failure = IoError::last_os_error(); break; }
        if (n == 0) break;
        // write may accept less than it was given: of 65536 bytes read, 40000 may go out first and
        // the other 25536 on the next turn. An interrupted call is repeated without moving `done`.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) { failure = IoError::last_os_error(); break; }
            done += w;
        }
        // The break above leaves only the inner loop; without this one, reading would go on after
        // a failed write.
        if (failure) break;
    }
    // The bytes have to be on disk before the caller renames the copy into place, or a power loss
    // could leave the final name on an incomplete file.
    if (!failure && ::fsync(out) != 0) failure = IoError::last_os_error();
    ::close(out);
    ::close(in);
    if (failure) return Unexpected(CoreError::io(std::move(*failure)));
    return {};
}

// SQLite looks for the log under the full database name with "-wal" added, so the suffix follows
// the extension: "a.sqlite3" becomes "a.sqlite3-wal".
fs::path wal_of(const fs::path& file) { return file.parent_path() / (file.filename().string() + "-wal"); }

// Copies the database of the earlier layout (and its write-ahead log) into `target` by way of a
// temporary copy; the earlier files are only read. A failed copy leaves only its temporary files.
Result<void> copy_earlier_database(const fs::path& earlier, const fs::path& target) {
    // Placed in the target's own folder, because a rename works only within one file system.
    const fs::path temporary = target.parent_path() / (".vantarel.sqlite3-" + VANTAREL_TRY(new_uuid_text()) + ".partial");
    VANTAREL_TRY(copy_checked(earlier, temporary, kMinDatabaseBytes));
    {
        auto header = read_small_file(temporary, kMaxDatabaseBytes);
        // The length is given because the header ends in a zero byte: built from the literal
        // alone, the view would stop at 15 characters and never equal the 16 bytes compared.
        constexpr std::string_view kSqliteHeader("SQLite format 3\0", 16);
        if (!header) return Unexpected(CoreError::io(std::move(header).error().io));
        if (std::string_view(*header).substr(0, 16) != kSqliteHeader) return Unexpected(CoreError(ErrorKind::CorruptData));
    }
    // The log can hold committed changes that are not in the main file yet, so it is copied
    // whenever it exists. Without one, the main file is complete by itself.
    const bool with_wal = is_plain_file(wal_of(earlier));
    if (with_wal) VANTAREL_TRY(copy_checked(wal_of(earlier), wal_of(temporary), 0));
    VANTAREL_TRY(platform::as_core_result(platform::rename_replacing(temporary, target)));
    if (with_wal) VANTAREL_TRY(platform::as_core_result(platform::rename_replacing(wal_of(temporary), wal_of(target))));
    // A rename changes the folder, not the file, so the folder is flushed as well to make the new
    // names last through a power loss.
    return platform::as_core_result(platform::flush_folder(target.parent_path()));
}

// ---- layout ------------------------------------------------------------------------------------------

Result<OpenedWorkspace> build_layout(const fs::path& data_dir, const fs::path& root, const ws::WorkspaceManifest& manifest,
                                     const DeviceIdentity& identity, bool relocated) {
    VANTAREL_TRY(check_manifest(manifest));
    std::error_code ec;
    // Resolves links and relative parts, so the managed root, the metadata root and the display
    // name all come from one absolute path.
    fs::path canonical = fs::canonical(root, ec);
    if (ec) return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
    // The database lives in the data folder under the workspace id, not in the workspace itself,
    // so each workspace has its own and a synchronised folder never carries a live database.
    const fs::path database_folder = data_dir / "workspaces" / manifest.workspace_id;
    VANTAREL_TRY(make_directories(database_folder));
    OpenedWorkspace opened;
    opened.layout.managed_root = canonical;
    opened.layout.metadata_root = canonical / storage::kMetadataFolderName;
    opened.layout.database_path = database_folder / kDatabaseFileName;
    opened.layout.workspace_id = manifest.workspace_id;
    opened.layout.device_id = identity.device_id;
    opened.layout.display_name = workspace_display_name(canonical);
    opened.layout.provider = std::string(kCustomFolderProvider);
    opened.database_relocated = relocated;
    return opened;
}

Result<OpenedWorkspace> open_registered_workspace(const fs::path& data_dir, const fs::path& registry_file,
                                                  DeviceIdentity identity) {
    ws::WorkspaceRegistry registry = VANTAREL_TRY(read_document_file<ws::WorkspaceRegistry>(registry_file));
    VANTAREL_TRY(validate_registry(registry));
    auto entry = std::find_if(registry.workspaces.begin(), registry.workspaces.end(),
                              [&](const ws::RegisteredWorkspace& e) { return e.workspace_id == registry.active_workspace_id; });
    // A registry can be valid and still name an active workspace that it does not list.
    if (entry == registry.workspaces.end()) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    auto root_text = ws::decode_native_root(*entry);
    if (!root_text) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    const fs::path root(*root_text);
    VANTAREL_TRY(probe_workspace_root(root, true));
    ws::WorkspaceManifest manifest = VANTAREL_TRY(read_workspace_manifest(root));
    // The folder may have come to hold a different workspace since it was registered; going on
    // would pair its files with another workspace's database.
    if (manifest.workspace_id != entry->workspace_id) return Unexpected(CoreError(ErrorKind::WorkspaceIdentityMismatch));
    // The claim may answer a new identity, so the layout must be built from the one returned here.
    identity = VANTAREL_TRY(claim_workspace_device(data_dir, root, manifest, std::move(identity)));
    return build_layout(data_dir, root, manifest, identity, false);
}

Result<OpenedWorkspace> open_default_workspace(const fs::path& data_dir, const fs::path& documents_dir,
                                               DeviceIdentity identity) {
    const fs::path root = documents_dir / kDefaultWorkspaceFolderName;
    if (!entry_exists(root)) VANTAREL_TRY(make_directories(root));
    VANTAREL_TRY(probe_workspace_root(root, false));
    auto manifest = read_workspace_manifest(root);
    if (!manifest) {
        // Only a missing manifest makes a new workspace; a damaged one is never replaced.
        const IoError* io = manifest.error().io_error();
        if (!io || io->kind() != IoKind::NotFound) return Unexpected(std::move(manifest).error());
        manifest = create_workspace_manifest(root, identity.device_id);
        if (!manifest) return Unexpected(std::move(manifest).error());
    }
    const fs::path database_folder = data_dir / "workspaces" / manifest->workspace_id;
    VANTAREL_TRY(make_directories(database_folder));
    const fs::path database = database_folder / kDatabaseFileName;
    const fs::path earlier = data_dir / kDatabaseFileName;
    bool relocated = false;
    // An existing database is never copied over: once the workspace has its own, the earlier file
    // is left alone, even if a start failed between the copy and the registry.
    if (is_plain_file(earlier) && !entry_exists(database)) {
        VANTAREL_TRY(copy_earlier_database(earlier, database));
        relocated = true;
    }
    identity = VANTAREL_TRY(claim_workspace_device(data_dir, root, *manifest, std::move(identity)));
    // Written after the copy and the claim have succeeded. From the next start on, the registry
    // decides which folder is opened, and the earlier database is no longer looked for.
    VANTAREL_TRY(register_active_workspace(data_dir, root, *manifest));
    return build_layout(data_dir, root, *manifest, identity, relocated);
}

}  // namespace

Result<OpenedWorkspace> load_workspace_registry(const fs::path& local_data_dir, const fs::path& documents_dir) {
    if (auto created = platform::create_private_directory(local_data_dir); !created)
        return Unexpected(CoreError::io(std::move(created).error()));
    DeviceIdentity identity = VANTAREL_TRY(load_or_create_device(local_data_dir));
    const fs::path registry_file = local_data_dir / kRegistryFileName;
    struct stat st {};
    // Presence alone decides. A registry that exists but is damaged ends in an error in
    // open_registered_workspace and does not fall back to the default folder, which could quietly
    // show the user a different workspace.
    if (::stat(registry_file.c_str(), &st) == 0) return open_registered_workspace(local_data_dir, registry_file, std::move(identity));
    return open_default_workspace(local_data_dir, documents_dir, std::move(identity));
}

}  // namespace vantarel::app
