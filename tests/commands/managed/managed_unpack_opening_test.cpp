// Opening a world while the managed-root mirror has not yet caught up with a folder box just unpacked:
// the folder is gone from disk, yet its rows in the mirror still name it until the refresh of the
// unpack's moves deletes them. The opening shows the unpacked files and nothing of the folder, whether it
// comes before the refresh, in the middle of it or after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/managed/managed_test_support.hpp"
#include "use_cases/managed_sync_calls.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using testing::q;
using testing::write_file;

// More files than one scan call records, so that the refresh of the unpack takes several calls.
constexpr int kFiles = 300;

class ManagedUnpackOpeningTest : public testing::ManagedCommandTest {
protected:
    void SetUp() override {
        ManagedCommandTest::SetUp();
        scan_to_end();
    }

    void scan_to_end() {
        auto result = use_cases::scan_managed_root(*state, true);
        for (int i = 0; result && result->has_more && i < 100; ++i)
            result = use_cases::scan_managed_root(*state, false);
        ASSERT_TRUE(result) << result.error().log_text();
    }
    // One call of the refresh of a watcher batch; whether it has more to do.
    bool refresh_once(const std::vector<fs::path>& paths) {
        auto result = use_cases::apply_managed_path_changes(*state, paths);
        EXPECT_TRUE(result) << result.error().log_text();
        return result && result->has_more;
    }
    void refresh(const std::vector<fs::path>& paths) {
        for (int i = 0; i < 100 && refresh_once(paths); ++i) {
        }
    }

    static std::string file_name(int i) {
        std::string number = std::to_string(i);
        return "file-" + std::string(3 - number.size(), '0') + number + ".txt";
    }
    // The watcher's batch of the files written into `folder`, or of the unpack's moves out of it.
    std::vector<fs::path> paths_of(const fs::path& folder, bool with_moves) {
        std::vector<fs::path> paths{folder};
        for (int i = 0; i < kFiles; ++i) {
            paths.push_back(folder / file_name(i));
            if (with_moves) paths.push_back(folder.parent_path() / file_name(i));
        }
        return paths;
    }

    // A folder box "Many" made by the command, filled on disk and known to the mirror, then unpacked.
    void unpack_a_full_folder() {
        const auto made = ok("create_managed_folder_box",
                             R"({"name":"Many","roomId":)" + q(home) + R"(,"gridX":30,"gridY":0,"gridZ":30})");
        const fs::path folder = root() / "Many";
        ASSERT_TRUE(fs::is_directory(folder));
        for (int i = 0; i < kFiles; ++i) write_file(folder / file_name(i), std::to_string(i));
        refresh(paths_of(folder, false));
        ASSERT_EQ(one("SELECT count(*) FROM managed_sync_entries e JOIN folder_sources s ON s.id = "
                      "e.folder_source_id WHERE s.display_name = 'Many' AND e.relative_depth = 1"),
                  "1");
        const std::string box(made.root().find("id")->as_string());
        const std::string revision = one("SELECT revision FROM boxes WHERE id = " + q_sql(box));
        answer("unpack_box_permanently", R"({"id":)" + q(box) + R"(,"revision":)" + revision + "}");
        ASSERT_FALSE(fs::exists(folder));
    }
    static std::string q_sql(const std::string& text) { return "'" + text + "'"; }

    // The opened world's boxes: how many show the unpacked files, and the names of the others.
    void expect_opened_as_on_disk(const std::string& when) {
        SCOPED_TRACE(when);
        const auto opened = ok("get_world", R"({"roomId":)" + q(home) + "}");
        int files = 0;
        std::vector<std::string> others;
        for (const auto& box : opened.root().find("bootstrap")->find("boxes")->as_array()) {
            const std::string name(box.find("name")->as_string());
            if (name.rfind("file-", 0) == 0)
                ++files;
            else
                others.push_back(name);
        }
        EXPECT_EQ(files, kFiles);
        EXPECT_EQ(std::count(others.begin(), others.end(), "Many"), 0) << "a box of the unpacked folder";
        EXPECT_EQ(one("SELECT count(*) FROM pragma_foreign_key_check"), "0");
        EXPECT_EQ(one("SELECT count(*) FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id WHERE "
                      "s.display_name = 'Many'"),
                  "0");
    }
};

TEST_F(ManagedUnpackOpeningTest, TheWorldOpenedBeforeTheRefreshShowsTheFilesAndNoFolder) {
    unpack_a_full_folder();
    expect_opened_as_on_disk("before the refresh");
    // The opening itself keeps the unpack undoable.
    EXPECT_EQ(undo_label(), "Unpack source");
    refresh(paths_of(root() / "Many", true));
    expect_opened_as_on_disk("after the refresh");
}

TEST_F(ManagedUnpackOpeningTest, TheWorldOpenedInTheMiddleOfTheRefreshShowsTheFilesAndNoFolder) {
    unpack_a_full_folder();
    const auto paths = paths_of(root() / "Many", true);
    for (int call = 0; call < 100; ++call) {
        const bool more = refresh_once(paths);
        expect_opened_as_on_disk("after refresh call " + std::to_string(call));
        if (!more) break;
    }
    EXPECT_EQ(one("SELECT count(*) FROM folder_sources WHERE display_name = 'Many'"), "0");
}

}  // namespace
}  // namespace vantarel::commands
