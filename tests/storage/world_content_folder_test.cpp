#include "storage/managed/world_local_sync.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_paths.hpp"
#include "storage/storage_test_support.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(WorldContentFolder, StoredWorldNeedsRootAndRow) {
    TempDir dir;
    auto pool = testing::fresh_database(dir);
    const std::string id = util::Uuid::new_v7().to_string();
    auto no_root = ensure_world_local_folder(std::nullopt, *pool, id);
    ASSERT_FALSE(no_root);
    EXPECT_EQ(no_root.error().kind(), ErrorKind::ManagedRootRequired);
    auto missing = ensure_world_local_folder(dir.path(), *pool, id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
    EXPECT_FALSE(fs::exists(dir / "local-worlds"));
    testing::exec_ok(*pool, "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
                                id + "', 'Hello, World!', 20, 20, 0, 0)");
    auto made = ensure_world_local_folder(dir.path(), *pool, id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->filename().string(), id + "-hello-world");
}

TEST(ManagedPaths, ReservedNames) {
    struct Case {
        const char* name;
        bool reserved;
    };
    const Case cases[] = {
        {".vantarel", true},
        {".VANTAREL", true},
        {"local-worlds", true},
        {"Local-Worlds", true},
        {".vantarel-publish-1.partial", true},
        {".Vantarel-Publish-x.PARTIAL", true},
        // A publication folder is reserved only while it carries the unfinished ending.
        {".vantarel-publish-1", false},
        {".vantarel-publish-.partia", false},
        {"", false},
        {".vantarel2", false},
        {"local-worlds-old", false},
    };
    for (const auto& c : cases) EXPECT_EQ(managed_fs::is_reserved_managed_name(c.name), c.reserved) << c.name;
}

TEST(ManagedPaths, RelativePathRules) {
    struct Case {
        std::string text;
        bool parses;
    } cases[] = {
        {"a/b/c", true},
        {"a//b/./c/", true},
        {"Trash/x", false},
        {"x/TRASH", false},
        {"x/Trash2", true},
        {"local-worlds", false},
        {"x/local-worlds", false},
        {"docs/COM1.txt", false},
        {"docs/COM10", true},
        {"docs/lpt9 .md", false},
        {"../a", false},
        {"./a", false},
        {"/a", false},
        {"a\\b", false},
        {"a:b", false},
        {"name.", false},
        {"name ", false},
        {std::string("a\x01", 2), false},
        {std::string(1025, 'a'), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(managed_fs::parse_managed_relative_path(c.text).has_value(), c.parses);
    }
    EXPECT_EQ(*managed_fs::parse_managed_relative_path("a//b/./c/"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ManagedPaths, GateRefusesEscapesAndLinks) {
    TempDir root;
    fs::create_directories(root / "inside" / "deep");
    fs::create_directory(root / "target");
    fs::create_directory_symlink(root / "target", root / "inside" / "link");
    EXPECT_TRUE(managed_fs::resolve_managed_path(root.path(), root / "inside" / "deep", false));
    EXPECT_TRUE(managed_fs::resolve_managed_path(root.path(), root.path(), true));
    EXPECT_EQ(managed_fs::resolve_managed_path(root.path(), root.path(), false).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(managed_fs::resolve_managed_path(root.path(), root / ".." / "x", true).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(managed_fs::resolve_managed_path(root.path(), root / "inside" / "link", true).error().kind(),
              ErrorKind::ManagedLinkBlocked);
    EXPECT_EQ(managed_fs::resolve_managed_path(root.path(), root / "local-worlds", true).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(managed_fs::create_managed_folder_on_disk(root.path(), root / "inside", "deep").error().kind(),
              ErrorKind::ManagedDestinationExists);
}

}  // namespace
}  // namespace vantarel::storage
