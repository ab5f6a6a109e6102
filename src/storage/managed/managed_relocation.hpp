#pragma once
// Managed sources follow their real items when those are renamed or moved below the managed root: each
// source at or below the old path is located afresh at the matching place below the new path and made
// "available" there. Paths are compared by components, so a sibling "Work2" is not below "Work".

#include <filesystem>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// On the caller's open transaction. Every managed source row is checked first (a kind other than
// "directory" or "file": CorruptData; an undecodable locator: CorruptPath), even those the move does not
// concern; every new place is resolved before the first write, and a refusal there (the item missing or
// of the other kind) fails the call with nothing written.
Result<void> rebase_managed_source_locators(Connection& c, const std::filesystem::path& old_path,
                                            const std::filesystem::path& new_path);

// rebase_managed_source_locators in a transaction of its own ("BEGIN IMMEDIATE"), committed on success.
Result<void> relocate_managed_sources(const LocalState& state, const std::filesystem::path& old_path,
                                      const std::filesystem::path& new_path);

}  // namespace vantarel::storage
