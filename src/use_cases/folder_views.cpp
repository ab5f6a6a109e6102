/*
 * Ties new folder views to the local state by adding a callback that empties their registry to the
 * state's list, under that list's mutex.
 */
#include "use_cases/folder_views.hpp"

#include <mutex>

namespace vantarel::use_cases {

std::shared_ptr<FolderViews> attach_folder_views(const storage::LocalState& state) {
    auto views = std::make_shared<FolderViews>();
    std::lock_guard lock(state.folder_items->mutex);
    // Captures the registry, not the views, so the callback stays valid after the views are gone.
    state.folder_items->forget_identifiers.push_back(
        [entries = views->entries] { managed_fs::clear_folder_entry_registry(*entries); });
    return views;
}

}  // namespace vantarel::use_cases
