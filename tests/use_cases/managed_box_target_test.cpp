// The managed folder behind a box: only a managed folder box has one, and only with a managed root.

#include "use_cases/managed_box_target.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "managed_fs/managed_tree_support.hpp"
#include "storage/managed_boxes_test_support.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using managed_fs::testing::write_file;
using use_cases::load_managed_box_target;

TEST_F(ManagedBoxesTest, OnlyAManagedFolderBoxHasATarget) {
    fs::create_directories(root() / "Projects");
    write_file(root() / "note.md", "");
    fs::create_directories(dir / "outside");
    const auto folder = add(root() / "Projects", records::SourceKind::Directory, true);
    const auto file = add(root() / "note.md", records::SourceKind::File, true);
    // This folder lies under dir but outside root(), and it is added with false where the two
    // managed sources pass true.
    const auto external = add(dir / "outside", records::SourceKind::Directory, false);

    auto target = load_managed_box_target(state, folder.box_id);
    ASSERT_TRUE(target) << target.error().log_text();
    EXPECT_EQ(target->managed_root, root());
    EXPECT_EQ(target->folder, root() / "Projects");
    // The file is managed, yet it gets the same ReadOnlySource answer as the folder outside the
    // root: being managed is not enough, the source must also be a directory.
    EXPECT_EQ(kind(load_managed_box_target(state, file.box_id)), ErrorKind::ReadOnlySource);
    EXPECT_EQ(kind(load_managed_box_target(state, external.box_id)), ErrorKind::ReadOnlySource);
    EXPECT_EQ(kind(load_managed_box_target(state, "no-such-box")), ErrorKind::NotFound);
    state.managed_root.reset();
    // The root is checked before the box is looked up. The same unknown id answered NotFound while
    // a root was set and answers ReadOnlySource without one, so swapping the two checks would
    // break this line.
    EXPECT_EQ(kind(load_managed_box_target(state, "no-such-box")), ErrorKind::ReadOnlySource);
}

}  // namespace
}  // namespace vantarel::storage
