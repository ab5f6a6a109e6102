/*
 * Checks that stored kind names map to their enum values by exact match, and that an unrecognised
 * name is reported as an invalid workspace item.
 */
#include <gtest/gtest.h>

#include "error/workspace_item_kind.hpp"

namespace vantarel {
namespace {

TEST(StoredItemKind, ExactNamesOnly) {
    EXPECT_EQ(workspace_item_kind_from_stored_name("local_video"), WorkspaceItemKind::LocalVideo);
    EXPECT_EQ(workspace_item_kind_from_stored_name("svg"), WorkspaceItemKind::Svg);
    EXPECT_EQ(workspace_item_kind_from_stored_name("expanded_folder"), WorkspaceItemKind::ExpandedFolder);
    // Near misses in case, prefix and trailing space must fail, so lookup may neither trim nor
    // fold case.
    for (const char* text : {"Local_Video", "video", "local_video ", "", "TEXT"})
        EXPECT_FALSE(workspace_item_kind_from_stored_name(text).has_value()) << text;
    EXPECT_EQ(stored_name(WorkspaceItemKind::NativeApp), "native_app");
}

TEST(StoredItemKind, UnknownNameMakesTheRowInvalid) {
    auto decoded = decode_stored_workspace_item_kind("video");
    // Stops the test here, because error() may only be read when no value is held.
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind(), ErrorKind::InvalidWorkspaceItem);
    EXPECT_EQ(decode_stored_workspace_item_kind("terminal").value(), WorkspaceItemKind::Terminal);
}

}  // namespace
}  // namespace vantarel
