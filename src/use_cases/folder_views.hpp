#pragma once
// The identifiers the folder views hand to the interface (managed_fs/folder_entry_registry.hpp), a state
// object of its own beside the local state: the state's changes of the items behind them
// (storage::clear_folder_entry_registry) clear them.

#include <memory>

#include "managed_fs/folder_entry_registry.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

struct FolderViews {
    std::shared_ptr<managed_fs::FolderEntryRegistry> entries = std::make_shared<managed_fs::FolderEntryRegistry>();
};

// New folder views of `state`, cleared whenever it clears its folder entries.
std::shared_ptr<FolderViews> attach_folder_views(const storage::LocalState& state);

}  // namespace vantarel::use_cases
