/*
 * Finds, creates and records the active workspace, and returns a layout that joins its folder with
 * a database kept in the local data directory. A readable registry leads to the folder it names;
 * without one, the default folder is prepared and registered. Both paths probe the folder, get its
 * manifest, claim it for this device and then build the layout, and a failed step stops those
 * after it. The workspace id from the manifest links the registry entry, the database folder and
 * the migration marker.
 */
#include "portable/workspace_registry.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/durable_files.hpp"
#include "platform/known_folders.hpp"
#include "portable/folder_steps.hpp"
#include "portable/new_ids.hpp"
#include "portable/record_times.hpp"
#include "rules/canonical_text.hpp"

#include "platform/source_locators.hpp"
#include "portable/workspace_documents.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

// The same limit cuts a name in workspace_display_name and checks it in
// validate_workspace_registry. If the cut allowed more than the check, registering a folder with a
// long name would fail.
constexpr std::size_t kWorkspaceDisplayNameLimit = 80;
constexpr std::size_t kProviderLimit = 80;
constexpr std::string_view kFallbackDisplayName = "Vantarel workspace";
constexpr std::uint64_t kMinDatabaseBytes = 100;
constexpr std::uint64_t kMaxDatabaseBytes = 16ull * 1024 * 1024 * 1024;

// Follows links, so a link to a plain file counts here, whereas check_copy_source looks at the
// link itself. A failed stat, as for a missing path, gives false and no error.
bool is_plain_file(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Unexpected<CoreError> last_io_failure() { return Unexpected(CoreError::io(IoError::last_os_error())); }

fs::path registry_path(const fs::path& data_dir) { return data_dir / std::string(kRegistryFileName); }
// Keyed by workspace id and not by the folder's path, so a workspace folder that is moved and
// registered again keeps its database.
fs::path database_folder(const fs::path& data_dir, std::string_view workspace_id) {
    return data_dir / "workspaces" / std::string(workspace_id);
}
fs::path wal_of(const fs::path& file) { return file.parent_path() / (file.filename().string() + "-wal"); }

// A file the earlier layout left: a plain file, not a link, within the size bounds.
Result<void> check_copy_source(const fs::path& source, std::uint64_t min_bytes) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return last_io_failure();
    // Both bounds are inclusive: a database of 99 bytes fails and one of 100 passes. A log is
    // checked with a minimum of 0, so an empty one passes.
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < min_bytes ||
        static_cast<std::uint64_t>(st.st_size) > kMaxDatabaseBytes)
        return fail(ErrorKind::CorruptData);
    return {};
}

// Size and type are checked on the source, the header on the finished copy, so the bytes verified
// are those that will be renamed into place. The caller passes a temporary name, so a copy that
// fails never takes the database's name.
Result<void> copy_database_file_checked(const fs::path& source, const fs::path& target) {
    VANTAREL_TRY(check_copy_source(source, kMinDatabaseBytes));
    VANTAREL_TRY(platform::as_core_result(platform::copy_file_flushed(source, target, 0600)));
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return last_io_failure();
    char header[16] = {};
    std::size_t got = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so the loop goes
    // on until it has 16. End of file or another error leaves got below 16, and the comparison
    // then fails.
    while (got < sizeof header) {
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The explicit length keeps the closing zero byte in the view. Built from the literal alone,
    // it would stop after 15 characters and never equal the 16 bytes read.
    constexpr std::string_view kSqliteHeader("SQLite format 3\0", 16);
    if (std::string_view(header, got) != kSqliteHeader) return fail(ErrorKind::CorruptData);
    return {};
}

Result<void> copy_wal_file_checked(const fs::path& source, const fs::path& target) {
    VANTAREL_TRY(check_copy_source(source, 0));
    return platform::as_core_result(platform::copy_file_flushed(source, target, 0600));
}

// The earlier database and its write-ahead log, by way of temporary copies. The log goes into place
// before the database: a crash between the two renames then leaves no database, and the next start
// copies both again, where the other order would leave a database without its committed log.
Result<void> copy_earlier_database(const fs::path& earlier, const fs::path& target) {
    // The temporary file lies in the target's own folder because a rename replaces a file in one
    // step only within one file system. The fresh id keeps it apart from a partial copy of an
    // interrupted attempt.
    const fs::path temporary = target.parent_path() / (".vantarel.sqlite3-" + VANTAREL_TRY(new_v4_text()) + ".partial");
    VANTAREL_TRY(copy_database_file_checked(earlier, temporary));
    const bool with_wal = is_plain_file(wal_of(earlier));
    if (with_wal) VANTAREL_TRY(copy_wal_file_checked(wal_of(earlier), wal_of(temporary)));
    if (with_wal) VANTAREL_TRY(platform::as_core_result(platform::rename_replacing(wal_of(temporary), wal_of(target))));
    VANTAREL_TRY(platform::as_core_result(platform::rename_replacing(temporary, target)));
    return platform::as_core_result(platform::flush_folder(target.parent_path()));
}

// The registry supplies the location, and the folder has to show its identity through its own
// manifest. No failure falls back to the default folder, so a drive that is not mounted does not
// lead to a second, empty workspace.
Result<ActiveWorkspaceLayout> open_registered_workspace(const fs::path& data_dir, LocalDeviceIdentity identity) {
    const ws::WorkspaceRegistry registry =
        VANTAREL_TRY(read_workspace_document<ws::WorkspaceRegistry>(registry_path(data_dir), kSmallDocumentCap));
    VANTAREL_TRY(validate_workspace_registry(registry));
    // Validation checks the form of the active id but not that an entry carries it, so the search
    // can find nothing. The pointer leads into registry, which must stay unchanged while it is
    // used.
    const ws::RegisteredWorkspace* entry = find_registered_workspace(registry.workspaces, registry.active_workspace_id);
    if (!entry) return fail(ErrorKind::InvalidWorkspaceMetadata);
    const auto bytes = VANTAREL_TRY(rules::decode_hex_bounded(entry->root_native_hex));
    const fs::path root = VANTAREL_TRY(platform::decode_native_locator(
        entry->platform, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    if (!root.is_absolute()) return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(probe_workspace_root(root, true));
    const ws::WorkspaceManifest manifest = VANTAREL_TRY(read_workspace_manifest(root));
    // Another workspace may have taken the registered path. Going on would pair its files with the
    // database that belongs to the registered id.
    if (manifest.workspace_id != entry->workspace_id) return fail(ErrorKind::WorkspaceIdentityMismatch);
    VANTAREL_TRY(claim_workspace_device(data_dir, root, manifest, identity));
    return build_active_workspace_layout(data_dir, root, manifest, identity, false);
}

// Registration comes after the copy and the claim. If either fails, no registry is written, and
// the next start takes this path again and finds the manifest that was already made.
Result<ActiveWorkspaceLayout> open_default_workspace(const fs::path& data_dir, const fs::path& documents_dir,
                                                     LocalDeviceIdentity identity) {
    const fs::path root = documents_dir / std::string(kDefaultWorkspaceFolderName);
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) VANTAREL_TRY(make_folders(root));
    VANTAREL_TRY(probe_workspace_root(root, false));
    auto manifest = read_workspace_manifest(root);
    if (!manifest) {
        // Only a missing manifest makes a new workspace; a damaged one is never replaced.
        if (!manifest.error().is_missing_file()) return Unexpected(std::move(manifest).error());
        manifest = create_workspace_manifest(root, identity.device_id);
        if (!manifest) return Unexpected(std::move(manifest).error());
    }
    const fs::path folder = database_folder(data_dir, manifest->workspace_id);
    VANTAREL_TRY(make_folders(folder));
    const fs::path database = folder / std::string(kDatabaseFileName);
    const fs::path earlier = data_dir / std::string(kDatabaseFileName);
    bool migrated = false;
    // A database already in place wins, so a repeated run does not overwrite newer data with the
    // earlier file. The flag is set only once the whole copy has succeeded.
    if (is_plain_file(earlier) && !metadata_readable(database)) {
        VANTAREL_TRY(copy_earlier_database(earlier, database));
        migrated = true;
    }
    VANTAREL_TRY(claim_workspace_device(data_dir, root, *manifest, identity));
    VANTAREL_TRY(register_active_workspace(data_dir, root, *manifest));
    return build_active_workspace_layout(data_dir, root, *manifest, identity, migrated);
}

fs::path marker_path(const ActiveWorkspaceLayout& layout) { return layout.metadata_root / "migrations" / "v157.json"; }

}  // namespace

// The directory comes first because the device identity is loaded from it or written there. A
// registry that exists but is damaged fails on the registered path and is not mistaken for a first
// start.
Result<ActiveWorkspaceLayout> load_workspace_registry(const fs::path& local_data_dir, const fs::path& documents_dir) {
    if (auto created = platform::create_private_directory(local_data_dir); !created)
        return Unexpected(CoreError::io(std::move(created).error()));
    LocalDeviceIdentity identity = VANTAREL_TRY(load_or_create_local_device(local_data_dir));
    if (metadata_readable(registry_path(local_data_dir)))
        return open_registered_workspace(local_data_dir, std::move(identity));
    return open_default_workspace(local_data_dir, documents_dir, std::move(identity));
}

Result<void> check_workspace_folder(const fs::path& root) {
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) return fail(ErrorKind::WorkspaceUnavailable);
    // Stands before the directory test so that a link or placeholder is reported with its own
    // error. lstat describes the link itself, so S_ISDIR would turn it into WorkspaceUnavailable.
    VANTAREL_TRY(check_placeholder_or_link(root));
    if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::WorkspaceUnavailable);
    DIR* listing = ::opendir(root.c_str());
    if (!listing) return fail(ErrorKind::WorkspaceUnavailable);
    ::closedir(listing);
    return {};
}

Result<void> probe_workspace_root(const fs::path& root, bool require_manifest) {
    VANTAREL_TRY(check_workspace_folder(root));
    const fs::path probe = root / (".vantarel-write-probe-" + VANTAREL_TRY(new_v4_text()));
    // O_EXCL makes the open fail if the name exists, so the probe cannot open, and later remove, a
    // file that was already there.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(ErrorKind::WorkspaceUnavailable);
    const bool flushed = ::fsync(fd) == 0;
    // The error is saved at once because the unlink below may change errno. The probe is removed
    // even after a failed flush, and the flush error is the one reported if both fail.
    IoError flush_error = flushed ? IoError() : IoError::last_os_error();
    const bool removed = ::unlink(probe.c_str()) == 0;
    IoError remove_error = removed ? IoError() : IoError::last_os_error();
    ::close(fd);
    if (!flushed) return Unexpected(CoreError::io(std::move(flush_error)));
    if (!removed) return Unexpected(CoreError::io(std::move(remove_error)));
    if (require_manifest && !is_plain_file(workspace_manifest_path(root)))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return {};
}

fs::path workspace_manifest_path(const fs::path& root) { return metadata_root_of(root) / "workspace.json"; }

Result<void> check_workspace_manifest(const ws::WorkspaceManifest& manifest) {
    // The format version must be exactly 1, but the reader version is a demand on the program: 1
    // or lower is accepted, 2 is refused.
    if (manifest.format != ws::kWorkspaceManifestFormat || manifest.format_version != 1 ||
        manifest.minimum_reader_version > 1 || !is_rfc3339(manifest.created_at))
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return rules::require_canonical_uuid(manifest.workspace_id);
}

Result<ws::WorkspaceManifest> read_workspace_manifest(const fs::path& root) {
    ws::WorkspaceManifest manifest =
        VANTAREL_TRY(read_workspace_document<ws::WorkspaceManifest>(workspace_manifest_path(root), kSmallDocumentCap));
    VANTAREL_TRY(check_workspace_manifest(manifest));
    return manifest;
}

// The id is new on each call, so a folder may get a manifest only once. A second one would cut the
// workspace off from the database and registry entry under its old id.
Result<ws::WorkspaceManifest> create_workspace_manifest(const fs::path& root, std::string_view device_id) {
    VANTAREL_TRY(probe_workspace_root(root, false));
    ws::WorkspaceManifest manifest;
    manifest.format = std::string(ws::kWorkspaceManifestFormat);
    manifest.format_version = 1;
    manifest.workspace_id = VANTAREL_TRY(new_v4_text());
    manifest.created_at = util::format_rfc3339_millis(util::now_unix_millis());
    manifest.minimum_reader_version = 1;
    VANTAREL_TRY(prepare_workspace_metadata_layout(root, device_id));
    // Tested directly before the write, so a manifest that appeared since the caller looked,
    // perhaps through a sync service, is kept and the call fails.
    if (metadata_readable(workspace_manifest_path(root))) return fail(ErrorKind::WorkspaceIdentityMismatch);
    VANTAREL_TRY(write_workspace_document(root, device_id, workspace_manifest_path(root), manifest, kSmallDocumentCap));
    const ws::WorkspaceManifest stored = VANTAREL_TRY(read_workspace_manifest(root));
    if (stored.workspace_id != manifest.workspace_id) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return stored;
}

// One bad entry makes the whole registry invalid, even if it is not the active one. The check runs
// on what was read and again on what is about to be written, so a registry that the next start
// would refuse is not stored.
Result<void> validate_workspace_registry(const ws::WorkspaceRegistry& registry) {
    if (registry.format != ws::kWorkspaceRegistryFormat || registry.format_version != 1)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    if (registry.workspaces.empty() || registry.workspaces.size() > kMaxRegisteredWorkspaces)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(rules::require_canonical_uuid(registry.active_workspace_id));
    for (std::size_t i = 0; i < registry.workspaces.size(); ++i) {
        const ws::RegisteredWorkspace& entry = registry.workspaces[i];
        VANTAREL_TRY(rules::require_canonical_uuid(entry.workspace_id));
        // Compares with the earlier entries, so each pair is tested once. The size limit above
        // keeps this to at most 128 * 127 / 2 = 8128 comparisons.
        for (std::size_t j = 0; j < i; ++j)
            if (registry.workspaces[j].workspace_id == entry.workspace_id)
                return fail(ErrorKind::InvalidWorkspaceMetadata);
        // Provider names are as long as the detection gives them (80), so every registered one reads back.
        if (entry.platform != ws::kRunningPlatform ||
            util::count_scalars(entry.display_name) > kWorkspaceDisplayNameLimit ||
            util::count_scalars(entry.provider) > kProviderLimit ||
            entry.root_native_hex.size() > ws::kMaxRootNativeHexLength)
            return fail(ErrorKind::InvalidWorkspaceMetadata);
    }
    return {};
}

const ws::RegisteredWorkspace* find_registered_workspace(const std::vector<ws::RegisteredWorkspace>& entries,
                                                         std::string_view workspace_id) {
    for (const ws::RegisteredWorkspace& entry : entries)
        if (entry.workspace_id == workspace_id) return &entry;
    return nullptr;
}

// Changes the whole document and writes it back, so other workspaces keep their entries. An
// existing registry that fails to read or validate ends the call and is not replaced by one with a
// single entry.
Result<void> register_active_workspace(const fs::path& data_dir, const fs::path& root,
                                       const ws::WorkspaceManifest& manifest) {
    const fs::path file = registry_path(data_dir);
    ws::WorkspaceRegistry registry;
    if (metadata_readable(file)) {
        registry = VANTAREL_TRY(read_workspace_document<ws::WorkspaceRegistry>(file, kSmallDocumentCap));
        VANTAREL_TRY(validate_workspace_registry(registry));
    } else {
        registry.format = std::string(ws::kWorkspaceRegistryFormat);
        registry.format_version = 1;
    }
    registry.active_workspace_id = manifest.workspace_id;
    // Removing before adding keeps ids unique and lets a moved folder update its path. With 128
    // entries, a known id leaves 128, while a new id makes 129 and the validation below refuses it
    // before the file is touched.
    std::erase_if(registry.workspaces,
                  [&](const ws::RegisteredWorkspace& e) { return e.workspace_id == manifest.workspace_id; });
    registry.workspaces.push_back(ws::RegisteredWorkspace{manifest.workspace_id, std::string(ws::kRunningPlatform),
                                                          ws::encode_native_root(root.native()),
                                                          workspace_provider(root), workspace_display_name(root)});
    std::sort(registry.workspaces.begin(), registry.workspaces.end(),
              [](const ws::RegisteredWorkspace& a, const ws::RegisteredWorkspace& b) {
                  return a.workspace_id < b.workspace_id;
              });
    VANTAREL_TRY(validate_workspace_registry(registry));
    VANTAREL_TRY(make_folders(data_dir));
    return replace_document_file(file, registry, kSmallDocumentCap);
}

Result<ActiveWorkspaceLayout> build_active_workspace_layout(const fs::path& data_dir, const fs::path& root,
                                                            const ws::WorkspaceManifest& manifest,
                                                            const LocalDeviceIdentity& identity, bool migrated) {
    VANTAREL_TRY(check_workspace_manifest(manifest));
    std::error_code ec;
    // Resolves links and dot segments, so the layout holds the real location while the registry
    // keeps the path as given. The error_code form reports a failure without throwing.
    const fs::path resolved = fs::canonical(root, ec);
    if (ec) return fail(ErrorKind::WorkspaceUnavailable);
    const fs::path folder = database_folder(data_dir, manifest.workspace_id);
    VANTAREL_TRY(make_folders(folder));
    ActiveWorkspaceLayout layout;
    layout.managed_root = resolved;
    layout.metadata_root = metadata_root_of(resolved);
    layout.database_path = folder / std::string(kDatabaseFileName);
    layout.local_data_dir = data_dir;
    layout.workspace_id = manifest.workspace_id;
    layout.device_id = identity.device_id;
    layout.display_name = workspace_display_name(resolved);
    layout.provider = workspace_provider(resolved);
    layout.migrated_legacy_database = migrated;
    return layout;
}

std::string workspace_display_name(const fs::path& path) {
    // A trailing slash would make filename() empty, so "/data/Projects/" is cut to
    // "/data/Projects" and gives "Projects". The root "/" is left alone and ends in the fallback
    // name.
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::string name = fs::path(text).filename().string();
    if (name.empty() || name == "/") return std::string(kFallbackDisplayName);
    const std::string lossy = util::utf8_lossy(name);
    // Invalid UTF-8 is replaced before the cut, so the cut works on whole characters. The three
    // bytes are U+FFFD, a single character, so 80 characters are still 80 when one of them was a
    // control character.
    const std::string shown =
        util::replace_control_characters(util::truncate_scalars(lossy, kWorkspaceDisplayNameLimit), "\xEF\xBF\xBD");
    if (util::trim_white_space(shown).empty()) return std::string(kFallbackDisplayName);
    return shown;
}

std::string workspace_provider(const fs::path& path) {
    return detect_cloud_sync_provider(path).value_or(std::string(kCustomFolderProvider));
}

// A marker that exists but does not fit is an error, not false. Otherwise a damaged marker, or one
// that belongs to another workspace id, would look like a migration that has not run yet.
Result<bool> read_v157_migration_marker(const ActiveWorkspaceLayout& layout) {
    const fs::path file = marker_path(layout);
    if (!metadata_readable(file)) return false;
    const ws::V157MigrationMarker marker =
        VANTAREL_TRY(read_workspace_document<ws::V157MigrationMarker>(file, kSmallDocumentCap));
    if (marker.format != ws::kV157MigrationMarkerFormat || marker.format_version != 1 ||
        marker.workspace_id != layout.workspace_id || marker.database_schema_version != kV157DatabaseSchemaVersion)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return true;
}

Result<void> write_v157_migration_marker(const ActiveWorkspaceLayout& layout) {
    ws::V157MigrationMarker marker;
    marker.format = std::string(ws::kV157MigrationMarkerFormat);
    marker.format_version = 1;
    marker.workspace_id = layout.workspace_id;
    marker.database_schema_version = kV157DatabaseSchemaVersion;
    // Comes before the folders are made, so that a workspace that has gone away is reported and
    // not recreated as an empty folder holding a marker.
    VANTAREL_TRY(require_workspace_folder(layout.managed_root));
    VANTAREL_TRY(make_folders(marker_path(layout).parent_path()));
    VANTAREL_TRY(replace_document_file(marker_path(layout), marker, kSmallDocumentCap));
    if (!VANTAREL_TRY(read_v157_migration_marker(layout))) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return {};
}

}  // namespace vantarel::portable
