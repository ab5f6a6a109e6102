#include "storage/world_rows/world_content_folder.hpp"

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

TEST(WorldContentFolder, Slugs) {
    struct Case {
        std::string name, slug;
    } cases[] = {
        {"My room", "my-room"},
        {"  Hello, World!  ", "hello-world"},
        {"\xC3\xA9t\xC3\xA9", "t"},
        {"\xC3\xA9\xC3\xA9", "world"},
        {"", "world"},
        {"a--b__c", "a-b-c"},
        {std::string(100, 'x'), std::string(48, 'x')},
        {std::string(47, 'a') + " b", std::string(47, 'a') + "-b"},
    };
    for (const Case& c : cases) EXPECT_EQ(slugify(c.name), c.slug) << c.name;
}

TEST(WorldContentFolder, FolderIsMadeOnceAndFoundByIdAfterARename) {
    TempDir root;
    const std::string id = util::Uuid::new_v7().to_string();
    auto made = ensure_local_worlds_directory(root.path(), id, "My room");
    ASSERT_TRUE(made) << made.error().debug_form();
    EXPECT_EQ(*made, root.path() / "local-worlds" / (id + "-my-room"));
    EXPECT_TRUE(fs::is_directory(*made));
    { std::ofstream(*made / "kept.txt") << "x"; }
    auto again = ensure_local_worlds_directory(root.path(), id, "Another name");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *made);
    EXPECT_TRUE(fs::exists(*made / "kept.txt"));
}

TEST(WorldContentFolder, RefusedLayouts) {
    const std::string id = util::Uuid::new_v7().to_string();
    struct Case {
        const char* what;
        std::string world_id;
        std::function<void(const fs::path&)> prepare;
        ErrorKind expected;
    } cases[] = {
        {"upper-case id",
         [&] {
             std::string s = id;
             for (char& c : s) c = static_cast<char>(std::toupper(c));
             return s;
         }(),
         [](const fs::path&) {}, ErrorKind::CorruptData},
        {"not an id", "my-room", [](const fs::path&) {}, ErrorKind::CorruptData},
        {"two folders for one world", id,
         [&](const fs::path& r) {
             fs::create_directories(r / "local-worlds" / (id + "-a"));
             fs::create_directories(r / "local-worlds" / (id + "-b"));
         },
         ErrorKind::CorruptData},
        {"local-worlds is a file", id, [](const fs::path& r) { std::ofstream(r / "local-worlds") << "x"; },
         ErrorKind::ManagedLinkBlocked},
        {"local-worlds is a link", id,
         [](const fs::path& r) {
             fs::create_directory(r / "elsewhere");
             fs::create_directory_symlink(r / "elsewhere", r / "local-worlds");
         },
         ErrorKind::ManagedLinkBlocked},
        {"the world's folder is a link", id,
         [&](const fs::path& r) {
             fs::create_directories(r / "local-worlds");
             fs::create_directory(r / "elsewhere");
             fs::create_directory_symlink(r / "elsewhere", r / "local-worlds" / (id + "-x"));
         },
         ErrorKind::ManagedLinkBlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        c.prepare(root.path());
        auto made = ensure_local_worlds_directory(root.path(), c.world_id, "My room");
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().kind(), c.expected);
    }
}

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

TEST(WorldContentFolder, WorldOfAPath) {
    TempDir root;
    const std::string id = util::Uuid::new_v7().to_string();
    const fs::path folder = *ensure_local_worlds_directory(root.path(), id, "My room");
    fs::create_directories(folder / "deep" / "er");
    fs::create_directories(root / "local-worlds" / "not-a-world");
    fs::create_directories(root / "outside");

    EXPECT_EQ(*local_world_id_for_path(root.path(), folder / "deep" / "er"), std::optional<std::string>(id));
    EXPECT_EQ(*local_world_id_for_path(root.path(), folder), std::optional<std::string>(id));
    EXPECT_EQ(*local_world_id_for_path(root.path(), root / "local-worlds"), std::nullopt);
    EXPECT_EQ(*local_world_id_for_path(root.path(), root / "outside"), std::nullopt);
    auto malformed = local_world_id_for_path(root.path(), root / "local-worlds" / "not-a-world");
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().kind(), ErrorKind::ManagedRootMismatch);
    auto gone = local_world_id_for_path(root.path(), root / "no-such-thing");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), ErrorKind::Io);
}

TEST(WorldContentFolder, DerivedIdsAreStablePerWorld) {
    const std::string a = util::Uuid::new_v7().to_string();
    const std::string b = util::Uuid::new_v7().to_string();
    const std::uint8_t label[] = {'l', 0};
    const std::uint8_t key[32] = {1, 2, 3};
    EXPECT_EQ(*derive_world_local_uuid(a, label, key), *derive_world_local_uuid(a, label, key));
    EXPECT_NE(*derive_world_local_uuid(a, label, key), *derive_world_local_uuid(b, label, key));
    auto bad = derive_world_local_uuid("nope", label, key);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), ErrorKind::CorruptData);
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
