// Undoing a change of real files: the data goes back and what the change did on disk is taken back on
// the blocking pool; when the disk cannot be taken back, the data stays as it was just before the undo
// and the undo step stays offered.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/managed/managed_command.hpp"
#include "commands/worlds/switching/switch_test_support.hpp"
#include "dispatch/blocking_pool.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_moves.hpp"
#include "platform/file_faults.hpp"
#include "util/sha.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using storage::ManagedDiskChange;

constexpr const char* kLabel = "Change real managed items";

void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

class UndoDiskChangeTest : public testing::WorldSwitchTest {
protected:
    fs::path root() { return *state->managed_root; }
    std::string world_name() { return one("SELECT name FROM rooms WHERE id = '" + home + "'"); }

    // What a managed command does: under the bracket it changes the disk, then the data, and hands over
    // the record of the disk effect with its answer.
    void record_change(const std::function<ManagedDiskChange(const fs::path& root)>& disk_step) {
        auto done =
            run_managed_change(*state, kLabel, [&](const storage::LocalState& s) -> Result<ManagedOutcome<int>> {
                ManagedDiskChange change = disk_step(*s.managed_root);
                exec("UPDATE rooms SET name = 'After the change' WHERE id = '" + home + "'");
                return committed(0, std::move(change));
            });
        ASSERT_TRUE(done) << done.error().log_text();
        ASSERT_EQ(undo_label(), kLabel);
    }
    ManagedDiskChange created_file() {
        auto made = managed_fs::create_managed_file_on_disk(root(), root(), "note.md", "hello");
        EXPECT_TRUE(made) << made.error().log_text();
        return {storage::CreatedFileChange{made.value_or(fs::path()), util::sha256("hello")}};
    }
    // The undo was refused with `code` and `message`: the data is as just before it, the step is still
    // offered and no session ended.
    void expect_refused(const std::string& code, const std::string& message) {
        EXPECT_EQ(refusal("undo_last_action", "{}"), testing::error_record(code, message, code == "database"));
        EXPECT_EQ(world_name(), "After the change");
        EXPECT_EQ(undo_label(), kLabel);
        EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
    }
    void expect_undone() {
        auto undone = ok("undo_last_action", "{}");
        EXPECT_EQ(undone.root().find("label")->as_string(), kLabel);
        EXPECT_EQ(world_name(), original_name);
        EXPECT_EQ(undo_label(), "(none)");
        EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 1);
    }

    std::string original_name = world_name();
};

TEST_F(UndoDiskChangeTest, ACreatedFileIsRemovedWithTheData) {
    record_change([&](const fs::path&) { return created_file(); });
    ASSERT_TRUE(fs::exists(root() / "note.md"));
    expect_undone();
    EXPECT_FALSE(fs::exists(root() / "note.md"));
}

TEST_F(UndoDiskChangeTest, EntriesMovedIntoAFolderGoBackLastFirst) {
    fs::create_directory(root() / "Box");
    write(root() / "one.txt", "1");
    write(root() / "two.txt", "2");
    record_change([&](const fs::path& r) {
        storage::BatchChange batch;
        for (const char* name : {"one.txt", "two.txt"}) {
            auto moved = managed_fs::move_managed_entry_on_disk(r, r / name, r / "Box");
            EXPECT_TRUE(moved);
            batch.changes.push_back({storage::RenameChange{moved.value_or(fs::path()), r / name}});
        }
        return ManagedDiskChange{batch};
    });
    expect_undone();
    EXPECT_TRUE(fs::exists(root() / "one.txt"));
    EXPECT_TRUE(fs::exists(root() / "two.txt"));
    EXPECT_TRUE(fs::is_empty(root() / "Box"));
}

TEST_F(UndoDiskChangeTest, AFileEditedSinceIsKeptAndTheUndoStaysOffered) {
    record_change([&](const fs::path&) { return created_file(); });
    write(root() / "note.md", "edited by the user");
    expect_refused("conflict", "The new managed item changed in the meantime and was therefore not removed.");
    EXPECT_TRUE(fs::exists(root() / "note.md"));

    // Once the file is as the change made it again, the same undo goes through.
    write(root() / "note.md", "hello");
    expect_undone();
    EXPECT_FALSE(fs::exists(root() / "note.md"));
}

TEST_F(UndoDiskChangeTest, WithoutAManagedRootNothingChanges) {
    record_change([&](const fs::path&) { return created_file(); });
    const fs::path kept = root();
    state->managed_root.reset();
    expect_refused("unsupported", "Folders and files can only be imported into the active Vantarel workspace.");
    EXPECT_TRUE(fs::exists(kept / "note.md"));
}

TEST_F(UndoDiskChangeTest, ARevertThatGivesNoResultPutsTheDataBack) {
    record_change([&](const fs::path&) { return created_file(); });
    states.blocking->join();
    expect_refused("database", "Vantarel could not restore the previous state safely. No undo history was consumed.");
    EXPECT_TRUE(fs::exists(root() / "note.md"));
}

TEST_F(UndoDiskChangeTest, AFailedRevertWhoseBackupCannotGoBackIsUndoRestoreFailed) {
    record_change([&](const fs::path&) { return created_file(); });
    // The first disk step of the revert fails, and by then the data can no longer be written either.
    platform::ScopedFileFault fault(platform::FileFault{
        platform::FileStep::AnyChange, EIO, {}, 0, true, [&] {
            exec(
                "CREATE TEMP TRIGGER refuse_restore BEFORE UPDATE ON main.rooms BEGIN SELECT RAISE(ABORT, 'refused'); "
                "END");
        }});
    EXPECT_EQ(
        refusal("undo_last_action", "{}"),
        testing::error_record(
            "database", "Vantarel could not restore the previous state safely. No undo history was consumed.", true));
    EXPECT_EQ(fault.failures(), 1u);
    EXPECT_EQ(undo_label(), kLabel);
    EXPECT_TRUE(fs::exists(root() / "note.md"));
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
}

}  // namespace
}  // namespace vantarel::commands
