// The folder views' identifiers beside the local state: what clears them through the state.

#include "use_cases/folder_views.hpp"

#include <gtest/gtest.h>

namespace vantarel::use_cases {
namespace {

using managed_fs::FolderEntryKind;

TEST(FolderEntryRegistryTest, ClearingThroughTheStateOvertakesAFolderViewInProgress) {
    storage::LocalState state;
    const auto views = attach_folder_views(state);
    const auto generation = storage::begin_folder_view_request(state);
    const auto id = register_folder_entry(*views->entries, "b", FolderEntryKind::File, "/w/a");
    storage::clear_folder_entry_registry(state);
    EXPECT_NE(state.folder_entries_cleared->load(), generation);
    EXPECT_EQ(resolve_folder_entry(*views->entries, "b", id, FolderEntryKind::File).error().kind(),
              ErrorKind::EntryMissing);
}

}  // namespace
}  // namespace vantarel::use_cases
