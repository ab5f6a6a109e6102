// The one-step undo of a managed command while the managed-root mirror catches up: the refresh the
// watcher's batch starts and the full scan see the program's own changes a moment later and keep the
// undo; a change by anything else in the same call takes it away.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/managed/managed_test_support.hpp"
#include "use_cases/managed_sync_calls.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using testing::q;
using testing::write_file;

class ManagedSyncEchoTest : public testing::ManagedCommandTest {
protected:
    void SetUp() override {
        ManagedCommandTest::SetUp();
        fs::create_directories(root() / "Projects" / "Plans");
        write_file(root() / "Projects" / "Plans" / "a.txt", "alpha");
        projects_box = add_box(root() / "Projects", records::SourceKind::Directory);
        // The first full scan: the baseline against which new items are counted.
        scan_to_end();
        ASSERT_FALSE(can_undo());
    }

    // Scan calls as the synchronisation cycle makes them, until the scan is done.
    void scan_to_end() {
        auto result = use_cases::scan_managed_root(*state, true);
        for (int i = 0; result && result->has_more && i < 100; ++i)
            result = use_cases::scan_managed_root(*state, false);
        ASSERT_TRUE(result) << result.error().log_text();
    }
    // The refresh of one watcher batch, called again while it has more; answers the new items it counted.
    std::uint64_t refresh(const std::vector<fs::path>& paths) {
        std::uint64_t counted = 0;
        auto result = use_cases::apply_managed_path_changes(*state, paths);
        for (int i = 0; result; ++i) {
            counted += result->new_nested_items;
            if (!result->has_more || i == 100) break;
            result = use_cases::apply_managed_path_changes(*state, paths);
        }
        EXPECT_TRUE(result) << result.error().log_text();
        return counted;
    }

    void create_folder(const std::string& name) {
        const std::string directory = ids_in(projects_box)["."];
        answer("create_managed_folder",
               R"({"boxId":")" + projects_box + R"(","directoryId":")" + directory + R"(","name":)" + q(name) + "}");
    }
    void create_file(const std::string& name, const std::string& content) {
        const std::string directory = ids_in(projects_box)["."];
        answer("create_managed_file", R"({"boxId":")" + projects_box + R"(","directoryId":")" + directory +
                                          R"(","name":)" + q(name) + R"(,"content":)" + q(content) + "}");
    }
    fs::path in_projects(const std::string& relative) { return root() / "Projects" / relative; }

    std::string projects_box;
};

// The file system's clock ticks coarsely: what another process does within the same tick as the command
// cannot be told from the command's own change, so the tests' outside changes wait for the next one.
void after_the_next_clock_tick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST_F(ManagedSyncEchoTest, TwoQuickCommandsEchoedByOneRefreshKeepTheSecondsUndo) {
    create_folder("One");
    create_folder("Two");
    EXPECT_EQ(refresh({in_projects("One"), in_projects("Two")}), 2u);
    scan_to_end();
    EXPECT_EQ(undo_label(), "Create managed folder");

    EXPECT_EQ(ok("undo_last_action").root().find("label")->as_string(), "Create managed folder");
    EXPECT_FALSE(fs::exists(in_projects("Two")));
    EXPECT_TRUE(fs::is_directory(in_projects("One")));
}

TEST_F(ManagedSyncEchoTest, ACopiedFolderWithItsContentKeepsItsUndo) {
    const auto ids = ids_in(projects_box);
    answer("copy_managed_entries", R"({"boxId":")" + projects_box + R"(","selections":[{"id":")" + ids.at("Plans") +
                                       R"(","kind":"directory"}]})");
    ASSERT_TRUE(fs::exists(in_projects("Plans (1)/a.txt")));
    create_file("note.md", "# Note");
    // The copy, its file and the new file: all the program's own.
    EXPECT_EQ(refresh({in_projects("Plans (1)"), in_projects("note.md")}), 3u);
    EXPECT_EQ(undo_label(), "Create managed file");
}

TEST_F(ManagedSyncEchoTest, AChangeByAnotherProcessInTheSameRefreshTakesTheUndoAway) {
    struct Case {
        std::string what;
        std::function<void()> outside;   // what another process does after the command
        std::vector<std::string> paths;  // the watcher's batch
    };
    const std::vector<Case> cases{
        {"a file beside the command's folder",
         [&] { write_file(in_projects("other.txt"), "x"); },
         {"One", "other.txt"}},
        {"a file put into the command's new folder",
         [&] { write_file(in_projects("One/inside.txt"), "x"); },
         {"One", "One/inside.txt"}},
        {"the folder swapped for a file of its name",
         [&] {
             fs::remove(in_projects("One"));
             write_file(in_projects("One"), "x");
         },
         {"One"}},
    };
    for (const Case& c : cases) {
        create_folder("One");
        after_the_next_clock_tick();
        c.outside();
        std::vector<fs::path> paths;
        for (const std::string& p : c.paths) paths.push_back(in_projects(p));
        EXPECT_GE(refresh(paths), 1u) << c.what;
        EXPECT_FALSE(can_undo()) << c.what;
        fs::remove_all(in_projects("One"));
        fs::remove(in_projects("other.txt"));
        refresh({in_projects("One"), in_projects("other.txt")});
    }
}

TEST_F(ManagedSyncEchoTest, ANewFileRewrittenByAnotherProcessBeforeTheRefreshTakesTheUndoAway) {
    create_file("note.md", "# Note");
    after_the_next_clock_tick();
    write_file(in_projects("note.md"), "# Changed");
    EXPECT_EQ(refresh({in_projects("note.md")}), 1u);
    EXPECT_FALSE(can_undo());
}

}  // namespace
}  // namespace vantarel::commands
