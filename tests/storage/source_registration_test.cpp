// Registration details the commands do not reach, and the search that finds a renamed item again.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_faults.hpp"
#include "startup_test_support.hpp"
#include "storage/boxes/source_relocation.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::storage {
namespace {
namespace fs = std::filesystem;
using namespace testing;

class SourceRegistrationTest : public StartedStorageTest {
protected:
    std::string world() { return one(*state.database, "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1"); }
    Result<RegisteredBox> add(const fs::path& path, bool managed, std::optional<GridCell> cell = std::nullopt,
                              std::string world_id = "") {
        SourceRegistration r{path, std::move(world_id), records::SourceKind::Directory, managed, cell, std::nullopt};
        return register_folder_source(state.managed_root, *state.database, r);
    }
    fs::path outside_folder(const std::string& name) {
        const fs::path path = dir / "outside" / name;
        fs::create_directories(path);
        return path;
    }
};

TEST_F(SourceRegistrationTest, AManagedItemAtAKnownPathTakesItsRowAndGetsABoxOfItsOwn) {
    const fs::path folder = outside_folder("Shared");
    auto first = add(folder, false);
    ASSERT_TRUE(first) << first.error().log_text();
    ASSERT_TRUE(add(folder, false));
    auto again = add(folder, true);
    ASSERT_TRUE(again) << again.error().log_text();
    EXPECT_EQ(again->source_id, first->source_id);
    EXPECT_NE(again->box_id, first->box_id);
    EXPECT_EQ(one(*state.database,
                  "SELECT managed || '|' || display_name FROM folder_sources WHERE id = '" + first->source_id + "'"),
              "1|Shared");
    EXPECT_EQ(one(*state.database, "SELECT COUNT(*) FROM boxes WHERE folder_source_id = '" + first->source_id + "'"),
              "3");
}

TEST_F(SourceRegistrationTest, TheWorkspaceFolderRegisteredAgainAnswersItsOldestBox) {
    ASSERT_TRUE(state.managed_root);
    auto first = add(*state.managed_root, true);
    ASSERT_TRUE(first) << first.error().log_text();
    auto again = add(*state.managed_root, true);
    ASSERT_TRUE(again) << again.error().log_text();
    EXPECT_EQ(again->box_id, first->box_id);
    EXPECT_EQ(one(*state.database,
                  "SELECT managed || '|' || display_name FROM folder_sources WHERE id = '" + first->source_id + "'"),
              "1|Vantarel");

    exec_ok(*state.database, "DELETE FROM boxes WHERE folder_source_id = '" + first->source_id + "'");
    auto boxless = add(*state.managed_root, true);
    ASSERT_FALSE(boxless);
    EXPECT_EQ(boxless.error().kind(), ErrorKind::CorruptData);
}

TEST_F(SourceRegistrationTest, WithoutACellTheBoxGoesToTheFreeCellNearestTheCentre) {
    exec_ok(*state.database,
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
            "VALUES ('r', 'R', -1, 30, 30, 1, 1)");
    std::vector<std::string> cells;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        auto box = add(outside_folder(name), false);
        ASSERT_TRUE(box) << box.error().log_text();
        cells.push_back(
            one(*state.database,
                "SELECT room_id || ':' || grid_x || ',' || grid_z FROM boxes WHERE id = '" + box->box_id + "'"));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"r:15,15", "r:14,15", "r:16,15", "r:15,14", "r:15,16"}));
}

TEST(SourceRelocation, ARenamedFolderIsFoundBesideWhereItWas) {
    TempDir dir;
    const fs::path before = dir / "Photos";
    fs::create_directory(before);
    const auto locator = resolve_source_locator(before, false);
    ASSERT_TRUE(locator);
    const std::vector<std::uint8_t> identity(locator->identity_value.begin(), locator->identity_value.end());
    fs::rename(before, dir / "Pictures");

    const RelocationQuery query{before, false, locator->identity_kind, identity};
    const auto found = locate_source_by_identity(query);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->native_locator, (dir / "Pictures").string());

    // Another kind, an unknown identity kind or a stored value of the wrong size finds nothing.
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{before, true, locator->identity_kind, identity}));
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{before, false, "windows_volume_file_id_v1", identity}));
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{
        before, false, locator->identity_kind, std::vector<std::uint8_t>(identity.begin(), identity.end() - 1)}));
}

TEST(SourceRelocation, AFileWithASecondNameIsNotFollowed) {
    TempDir dir;
    const fs::path before = dir / "a.txt";
    std::ofstream(before) << "x";
    const auto locator = resolve_source_locator(before, true);
    ASSERT_TRUE(locator);
    const std::vector<std::uint8_t> identity(locator->identity_value.begin(), locator->identity_value.end());
    fs::rename(before, dir / "b.txt");
    ASSERT_TRUE(locate_source_by_identity(RelocationQuery{before, true, locator->identity_kind, identity}));
    fs::create_hard_link(dir / "b.txt", dir / "c.txt");
    EXPECT_FALSE(locate_source_by_identity(RelocationQuery{before, true, locator->identity_kind, identity}));
}

TEST(SourceLocatorOpenTest, AnUnreadableFolderIsRefusedOnlyWhenOpened) {
    TempDir dir;
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    platform::ScopedFileFault denied({platform::FileStep::OpenFolder, EACCES, "locked"});
    EXPECT_TRUE(resolve_source_locator(locked, false));
    auto opened = resolve_source_locator(locked, false, true);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::PermissionDenied);
}

}  // namespace
}  // namespace vantarel::storage
