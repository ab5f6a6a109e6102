#pragma once
// What a world-package import leaves behind, and its removal: the per-device staging and recovery
// folders below the workspace's metadata folder, the leftover shapes this clean-up may remove, and the
// recovery records that let a later start-up finish a removal that failed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/defaults/import_cleanup_recovery.hpp"

namespace vantarel::managed_fs {

inline constexpr std::string_view kImportStagingPrefix = ".vantarel-import-";
inline constexpr std::string_view kPublicationPrefix = ".vantarel-publish-";
inline constexpr std::string_view kPartialSuffix = ".partial";
inline constexpr std::string_view kPublishedWorldPrefix = "Imported world - ";
// A folder directly in the managed root under this name holds an imported world's content: it travels
// as that world, never as content of another export.
inline bool is_imported_world_folder_name(std::string_view name) { return name.starts_with(kPublishedWorldPrefix); }
// The device label of an import made while no portable workspace is active.
inline constexpr std::string_view kLocalDeviceLabel = "local";

// Removes the folder `target` and everything below it without ever following a link (a link is removed
// as an entry). 0, or the errno of the first failure; ENOENT when the target is gone.
int remove_tree(const std::filesystem::path& target);

// A canonical UUID (a portable workspace's device identifier) or "local". Labels name folders, so
// nothing else is accepted.
bool is_import_device_label(std::string_view label);

// Where one device's imports keep their files: the managed root, its reserved metadata folder and the
// device label.
struct ImportFolders {
    std::filesystem::path managed_root;
    std::filesystem::path metadata_root;
    std::string device_label;

    std::filesystem::path staging_parent() const;      // metadata / "temporary" / "imports" / label
    std::filesystem::path recovery_directory() const;  // metadata / "recovery" / "imports" / label
};

// True when this device's interrupted import left `name` directly in the managed root: a legacy staging
// folder or a publication sibling carrying the device label. Imported world folders are never matched:
// a name alone does not tell a leftover from a world that was imported and later deleted.
bool is_interrupted_import_leftover(std::string_view name, std::string_view device_label);

// An I/O failure worth retrying: access denied, busy, would block, timed out or interrupted.
bool is_transient_lock_error(const IoError& error);

// Equal, or (unless `exact_only`) a listed path lies below `path`; whole components, lexically.
bool any_path_at_or_under(const std::filesystem::path& path, bool exact_only,
                          const std::vector<std::filesystem::path>& paths);

// Makes `target` (below the metadata folder, itself directly in the managed root and named ".vantarel")
// and checks it again after links are resolved: ManagedRootMismatch when it escapes, before anything is
// created for the lexical check and after it for the resolved one; StorageIo with `phase` and `role`
// when a level cannot be made or resolved; ManagedLinkBlocked for a link on the way.
Result<void> prepare_reserved_import_directory(const std::filesystem::path& managed_root,
                                               const std::filesystem::path& metadata_root,
                                               const std::filesystem::path& target, std::string_view phase,
                                               std::string_view role, std::string_view correlation_id);

// The staging parent and the recovery folder, made and checked. CorruptPath for a label that
// is_import_device_label refuses.
Result<std::filesystem::path> prepare_import_staging_parent(const std::filesystem::path& managed_root,
                                                            const std::filesystem::path& metadata_root,
                                                            std::string_view device_label,
                                                            std::string_view correlation_id);
Result<std::filesystem::path> prepare_import_recovery_directory(const std::filesystem::path& managed_root,
                                                                const std::filesystem::path& metadata_root,
                                                                std::string_view device_label,
                                                                std::string_view correlation_id);

enum class CleanupOutcome { Succeeded, Failed, SkippedUnsafeTarget };
std::string_view cleanup_outcome_name(CleanupOutcome outcome);  // "succeeded", "failed", "skipped_unsafe_target"
std::string_view cleanup_target_kind_name(records::CleanupTarget kind);  // "staging", "publication", "published"

// The kind of leftover `target` is by its parent and name, or none: a ".partial" folder in the staging
// parent (staging); in the managed root a ".vantarel-import-….partial" folder (published, the legacy
// shape), a ".vantarel-publish-….partial" sibling (publication) or an "Imported world - …" folder
// (published). Lexical; the disk is not consulted.
std::optional<records::CleanupTarget> import_cleanup_shape(const std::filesystem::path& target,
                                                           const ImportFolders& folders);

// Removes one leftover with everything below it, links inside removed and never followed. A target of
// no accepted shape, or one that is not a real folder, is skipped untouched. Transient failures are
// retried after 25, 75, 150 and 300 ms; a removal that still fails is logged under "storage.cleanup"
// and recorded in the recovery folder for the next start-up. A target already gone counts as removed.
CleanupOutcome clean_up_import_target(const std::filesystem::path& target, const ImportFolders& folders,
                                      const std::filesystem::path& recovery_directory, std::string_view correlation_id);

// recovery folder / "<correlation id>-<kind>.json".
std::filesystem::path import_cleanup_record_path(const std::filesystem::path& recovery_directory,
                                                 std::string_view correlation_id, records::CleanupTarget kind);

// Writes the record of `target_name` through ".<correlation id>-<kind>.partial", replacing an earlier
// record of the same import and kind. Nothing is written for a correlation identifier that is not a
// canonical UUID or a name that is not one plain component; a folder that cannot be made is not logged;
// any other failure is logged under "storage.import_cleanup.recovery_record". True when written.
bool write_import_cleanup_record(const std::filesystem::path& recovery_directory, records::CleanupTarget kind,
                                 std::string_view target_name, std::string_view correlation_id);

// Removes the folder an import published when its world was not created, and with it the "published"
// record naming it; a folder that stays is recorded for the next start-up. Does nothing (skipped) without
// a managed root, or for a folder that is not an "Imported world - …" folder directly in it. `portable`
// gives the metadata folder and device label of the active portable workspace; without one they are the
// managed root's ".vantarel" and "local".
struct PortableImportLabel {
    std::filesystem::path metadata_root;
    std::string device_id;
};
CleanupOutcome discard_unimported_world_folder(const std::filesystem::path& folder,
                                               const std::optional<std::filesystem::path>& managed_root,
                                               const std::optional<PortableImportLabel>& portable,
                                               std::string_view correlation_id);

// The import folders of the state an import runs in (see discard_unimported_world_folder).
ImportFolders import_folders_for(const std::filesystem::path& managed_root,
                                 const std::optional<PortableImportLabel>& portable);

}  // namespace vantarel::managed_fs
