// The device-local content folders of worlds below the managed root: their names, the folder found again
// after a rename, the layouts refused, and the world a path lies in.

#include "managed_fs/world_local_scan.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>

#include "support/temp_dir.hpp"
#include "util/uuid.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// ASCII letters are lowered, each run of other characters becomes one hyphen, and none is left at
// the ends. The two bytes of an accented letter count as such other characters, so a name made
// only of them leaves nothing and falls back to "world". Of 100 letters 48 stay, yet 47 letters, a
// hyphen and "b" give 49 characters, so a hyphen can carry the slug one past 48.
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

// The id at the front of the folder name is what identifies it; the slug behind it is fixed when
// the folder is made and does not follow later names.
TEST(WorldContentFolder, FolderIsMadeOnceAndFoundByIdAfterARename) {
    TempDir root;
    const std::string id = util::Uuid::new_v7().to_string();
    auto made = ensure_local_worlds_directory(root.path(), id, "My room");
    ASSERT_TRUE(made) << made.error().debug_form();
    EXPECT_EQ(*made, root.path() / "local-worlds" / (id + "-my-room"));
    EXPECT_TRUE(fs::is_directory(*made));
    { std::ofstream(*made / "kept.txt") << "x"; }
    // A lookup by full name would miss here and make a second folder, cutting the world off from
    // its files.
    auto again = ensure_local_worlds_directory(root.path(), id, "Another name");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *made);
    EXPECT_TRUE(fs::exists(*made / "kept.txt"));
}

// Each layout is prepared in its own root. A malformed id or an ambiguous folder counts as corrupt
// data, while something other than a real directory in the way counts as a blocked link, even when
// it is a plain file.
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
             // The same id in capitals is refused and not lowered, so one world cannot be
             // addressed by two spellings.
             std::string s = id;
             for (char& c : s) c = static_cast<char>(std::toupper(c));
             return s;
         }(),
         [](const fs::path&) {}, ErrorKind::CorruptData},
        {"not an id", "my-room", [](const fs::path&) {}, ErrorKind::CorruptData},
        {"two folders for one world", id,
         [&](const fs::path& r) {
             // Both names begin with the id, so either could be the world's folder; the call fails
             // and does not pick one.
             fs::create_directories(r / "local-worlds" / (id + "-a"));
             fs::create_directories(r / "local-worlds" / (id + "-b"));
         },
         ErrorKind::CorruptData},
        {"local-worlds is a file", id, [](const fs::path& r) { std::ofstream(r / "local-worlds") << "x"; },
         ErrorKind::ManagedLinkBlocked},
        {"local-worlds is a link", id,
         [](const fs::path& r) {
             // The target lies inside the same root, so the refusal is due to the link itself and
             // not to where it leads.
             fs::create_directory(r / "elsewhere");
             fs::create_directory_symlink(r / "elsewhere", r / "local-worlds");
         },
         ErrorKind::ManagedLinkBlocked},
        {"the world's folder is a link", id,
         [&](const fs::path& r) {
             // Here the parent is a real directory and the link sits one level deeper, at the
             // folder that would be found by its id.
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

// The answer has three forms: a world id, success without one for places that belong to no world,
// and an error. A path straight below local-worlds whose name holds no id is an error and not "no
// world", and a path that does not exist is an Io error.
TEST(WorldContentFolder, WorldOfAPath) {
    TempDir root;
    const std::string id = util::Uuid::new_v7().to_string();
    const fs::path folder = *ensure_local_worlds_directory(root.path(), id, "My room");
    fs::create_directories(folder / "deep" / "er");
    fs::create_directories(root / "local-worlds" / "not-a-world");
    fs::create_directories(root / "outside");

    // The star unwraps the Result; what is compared is the optional inside it, so nullopt further
    // down is a successful answer.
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

// The same world, label and key must give the same id on every call, and another world a different
// one under the same label and key. The world id is checked before use, so "nope" is an error and
// does not yield an id of its own.
TEST(WorldContentFolder, DerivedIdsAreStablePerWorld) {
    const std::string a = util::Uuid::new_v7().to_string();
    const std::string b = util::Uuid::new_v7().to_string();
    const std::uint8_t label[] = {'l', 0};
    // The 29 elements not listed are set to zero by the language, so the key has the same content
    // on every run.
    const std::uint8_t key[32] = {1, 2, 3};
    EXPECT_EQ(*derive_world_local_uuid(a, label, key), *derive_world_local_uuid(a, label, key));
    EXPECT_NE(*derive_world_local_uuid(a, label, key), *derive_world_local_uuid(b, label, key));
    auto bad = derive_world_local_uuid("nope", label, key);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::managed_fs
