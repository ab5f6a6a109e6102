#pragma once
// What an interrupted world-package import leaves behind, and its removal: the per-device staging and
// recovery folders below the workspace's metadata folder, the names of the leftovers in the managed
// root, and the clean-up of one leftover, which writes a recovery record when it cannot finish so that
// a later start-up retries it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/defaults/import_cleanup_recovery.hpp"

namespace vantarel::storage {

inline constexpr std::string_view kImportStagingPrefix = ".vantarel-import-";
inline constexpr std::string_view kPublicationPrefix = ".vantarel-publish-";
inline constexpr std::string_view kPartialSuffix = ".partial";
inline constexpr std::string_view kPublishedWorldPrefix = "Imported world - ";

// Which leftover a name directly in the managed root is, for the device `device_id`; none for every
// other name. Case-sensitive, on the UTF-8 bytes of the name.
std::optional<records::CleanupTarget> classify_managed_root_leftover(std::string_view name, std::string_view device_id);

// metadata root / "temporary" / "imports" / device, and metadata root / "recovery" / "imports" / device:
// made when missing, every level a real folder (never a link). CorruptPath for a device identifier that
// is not a canonical UUID; ManagedLinkBlocked for a link on the way; Io otherwise.
Result<std::filesystem::path> prepare_import_staging_parent(const std::filesystem::path& managed_root,
                                                            const std::filesystem::path& metadata_root,
                                                            std::string_view device_id, std::string_view correlation_id);
Result<std::filesystem::path> prepare_import_recovery_directory(const std::filesystem::path& managed_root,
                                                                const std::filesystem::path& metadata_root,
                                                                std::string_view device_id,
                                                                std::string_view correlation_id);

enum class CleanupOutcome { Succeeded, Failed, SkippedUnsafeTarget };
std::string_view cleanup_outcome_name(CleanupOutcome outcome);  // "succeeded", "failed", "skipped_unsafe_target"

// Removes one leftover folder tree without following links. Only a real folder directly in the managed
// root named as import staging or publication in progress, or directly in the staging parent and ending
// in ".partial", may be removed; anything else, a published world folder included (it holds the user's
// world), is skipped. A failed removal is retried after 25, 75, 150 and 300 ms, then recorded, and a
// recovery record is written into `recovery_directory` for a later start-up.
CleanupOutcome clean_up_import_leftover(const std::filesystem::path& target, const std::filesystem::path& managed_root,
                                        const std::filesystem::path& metadata_root, std::string_view device_id,
                                        const std::filesystem::path& recovery_directory,
                                        std::string_view correlation_id);

}  // namespace vantarel::storage
