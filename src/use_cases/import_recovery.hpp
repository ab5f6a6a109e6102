#pragma once
// Start-up recovery of interrupted world-package imports: finds one device label's leftovers (staging
// folders, publications in progress, and the targets named by recovery records) and hands each to the
// import clean-up. A leftover that a registered source lies in is never handed over (its world exists),
// and an imported world folder is handed over only when a record names it. Never fails the start-up:
// every outcome goes to the diagnostics log.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "storage/database/database.hpp"

namespace vantarel::use_cases {

// Entries examined per folder and start-up; the rest wait for a later start-up.
inline constexpr std::size_t kImportRecoveryScanLimit = 4096;

// The clean-up of one target, given the target and the correlation identifier to log it under.
using ImportLeftoverCleanup = std::function<void(const std::filesystem::path& target, std::string_view correlation_id)>;

void recover_orphaned_staging(const std::filesystem::path& managed_root, const std::filesystem::path& metadata_root,
                              std::string_view device_id, storage::DatabasePool& pool);

// The same with the clean-up given; the one above passes clean_up_import_target.
void recover_orphaned_staging(const std::filesystem::path& managed_root, const std::filesystem::path& metadata_root,
                              std::string_view device_id, storage::DatabasePool& pool,
                              const ImportLeftoverCleanup& cleanup);

}  // namespace vantarel::use_cases
