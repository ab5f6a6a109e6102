#pragma once
// The `workspace_recovery_drafts` table: the unsaved text of open text items on this device, each
// stamped with the digest of the file version its edit session held. One draft per item, at most 1 MiB
// each and 16 MiB for all of them together.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/workspace_session.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

inline constexpr std::int64_t kRecoveryDraftCapacityBytes = 16'777'216;

// More than 1 MiB of UTF-8 or a NUL character: WorkspaceRecoveryDraftTooLarge.
Result<void> check_recovery_draft_content(std::string_view content);

// Stores or replaces the item's draft (its first creation time kept) in one transaction, refused with
// WorkspaceRecoveryCapacityReached when all drafts together would pass 16 MiB.
Result<records::RecoveryDraftDto> store_workspace_recovery_draft(DatabasePool& pool, std::string_view item_id,
                                                                 const util::Sha256Digest& fingerprint,
                                                                 std::string_view content);

// The world's drafts, most recently saved first, each marked in conflict unless its item's file still
// has the digest it was edited from. Damaged rows are left out (and in the table) and logged.
Result<std::vector<records::RecoveryDraftDto>> load_workspace_recovery_drafts(const LocalState& state,
                                                                              std::string_view world_id);

// The draft's text; NotFound when the item has none.
Result<std::string> read_workspace_recovery_draft_content(DatabasePool& pool, std::string_view item_id);

// Removes the item's draft, if any.
Result<void> discard_workspace_recovery_draft(DatabasePool& pool, std::string_view item_id);

}  // namespace vantarel::storage
