// Registration details the commands do not reach.

#include <gtest/gtest.h>

#include "startup_test_support.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::storage {
namespace {
namespace fs = std::filesystem;
using namespace testing;

// Each test gets its own temporary workspace, brought up by the base fixture through the real
// start-up, so its queries see the start-up's rows plus what the test itself registers.
class SourceRegistrationTest : public StartedStorageTest {
protected:
    std::string world() { return one(*state.database, "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1"); }
    // Hands back the Result unchecked, so a test can expect a refusal as well as a box.
    Result<RegisteredBox> add(const fs::path& path, bool managed, std::optional<GridCell> cell = std::nullopt,
                              std::string world_id = "") {
        SourceRegistration r{path, std::move(world_id), records::SourceKind::Directory, managed, cell, std::nullopt};
        return register_folder_source(state.managed_root, *state.database, r);
    }
    // The folder lies beside the managed root, which is the workspace folder of the same temporary
    // directory, and not below it.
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
    // A repeated unmanaged registration adds a second box to the same source, one of the three
    // counted at the end.
    ASSERT_TRUE(add(folder, false));
    auto again = add(folder, true);
    ASSERT_TRUE(again) << again.error().log_text();
    EXPECT_EQ(again->source_id, first->source_id);
    EXPECT_NE(again->box_id, first->box_id);
    // The managed registration switches the existing row to managed = 1 and leaves the folder's
    // own name as display name.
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
    // The managed root gets no further box on a second call, unlike the outside folder in the test
    // above.
    EXPECT_EQ(again->box_id, first->box_id);
    // The folder on disk is called workspace, so this display name is not taken from the path.
    EXPECT_EQ(one(*state.database,
                  "SELECT managed || '|' || display_name FROM folder_sources WHERE id = '" + first->source_id + "'"),
              "1|Vantarel");

    exec_ok(*state.database, "DELETE FROM boxes WHERE folder_source_id = '" + first->source_id + "'");
    // The source is known but has no box left to answer with: the call must fail and not place a
    // replacement.
    auto boxless = add(*state.managed_root, true);
    ASSERT_FALSE(boxless);
    EXPECT_EQ(boxless.error().kind(), ErrorKind::CorruptData);
}

TEST_F(SourceRegistrationTest, WithoutACellTheBoxGoesToTheFreeCellNearestTheCentre) {
    // Sort order -1 lists this room ahead of worlds with a higher order, so registrations that
    // name no world land in it.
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
    // In a 30 by 30 room the centre is 15,15, which the first box takes. The next four cells are
    // all one step away, so their order pins the tie-break: lower x, higher x, lower z, higher z.
    EXPECT_EQ(cells, (std::vector<std::string>{"r:15,15", "r:14,15", "r:16,15", "r:15,14", "r:15,16"}));
}

}  // namespace
}  // namespace vantarel::storage
