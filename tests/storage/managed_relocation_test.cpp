// Managed sources following a rename or move of their real items below the managed root.

#include <gtest/gtest.h>

#include <filesystem>

#include "managed_fs/managed_tree_support.hpp"
#include "startup_test_support.hpp"
#include "storage/managed/managed.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using managed_fs::testing::write_file;

// The tests change the real tree and the database separately: they rename on disk first, then ask
// for the stored sources to follow.
class ManagedRelocationTest : public StartedStorageTest {
protected:
    // The managed root is optional in the state, so this may be used only once the workspace has
    // started with one.
    fs::path root() { return *state.managed_root; }
    std::string world() { return one(pool(), "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1"); }
    // Registers the item as managed and returns the source id, not the box id, because relocation
    // changes source rows. A failed registration is reported by EXPECT_TRUE and gives an empty id.
    std::string add(const fs::path& path, records::SourceKind kind) {
        SourceRegistration r{path, world(), kind, true, std::nullopt, std::nullopt};
        auto box = register_folder_source(state.managed_root, pool(), r);
        EXPECT_TRUE(box) << box.error().log_text();
        return box ? box->source_id : std::string();
    }
    // Where the source points, its shown name, status and revision.
    std::string source(const std::string& id) {
        return one(pool(),
                   "SELECT CAST(locator_native AS TEXT) || '|' || display_name || '|' || status || '|' || "
                   "revision FROM folder_sources WHERE id = '" +
                       id + "'");
    }
    // Sorting by id gives two snapshots the same row order, so equal strings mean that no locator
    // or revision changed. The snapshot covers every source in the table, not just those the test
    // added.
    std::string all_sources() {
        std::string out;
        for (const auto& row : rows(pool(),
                                    "SELECT id || ':' || CAST(locator_native AS TEXT) || ':' || revision "
                                    "FROM folder_sources ORDER BY id"))
            out += row + "\n";
        return out;
    }
};

// "Work2" begins with the same letters as "Work" but does not lie below it, so matching has to go
// by whole path components. A plain text prefix would wrongly move it too.
TEST_F(ManagedRelocationTest, RenamingWorkMovesItsSourcesAndLeavesWork2) {
    write_file(root() / "Work" / "plan.txt", "p");
    fs::create_directories(root() / "Work2");
    const std::string work = add(root() / "Work", records::SourceKind::Directory);
    const std::string plan = add(root() / "Work" / "plan.txt", records::SourceKind::File);
    const std::string work2 = add(root() / "Work2", records::SourceKind::Directory);
    // The file starts out as missing, so the 'available' expected later shows that relocation also
    // resets the status.
    exec_ok(pool(), "UPDATE folder_sources SET status = 'missing' WHERE id = '" + plan + "'");
    const std::string work2_before = source(work2);

    // The items must already stand at their new place when relocation runs, since it checks what
    // it finds there.
    fs::rename(root() / "Work", root() / "Done");
    ASSERT_TRUE(relocate_managed_sources(state, root() / "Work", root() / "Done"));
    // The folder's shown name follows the rename, while the file below it keeps its own name and
    // changes only its path. Each moved row gains one revision, from 1 to 2.
    EXPECT_EQ(source(work), (root() / "Done").string() + "|Done|available|2");
    EXPECT_EQ(source(plan), (root() / "Done" / "plan.txt").string() + "|plan.txt|available|2");
    EXPECT_EQ(source(work2), work2_before);
}

// "Wor" is a text prefix of "Work" but not a folder above it, so no source matches. That is a
// success, and the unchanged revisions show that no row was rewritten.
TEST_F(ManagedRelocationTest, NothingBelowTheOldPathWritesNothing) {
    fs::create_directories(root() / "Work");
    add(root() / "Work", records::SourceKind::Directory);
    const std::string before = all_sources();
    ASSERT_TRUE(relocate_managed_sources(state, root() / "Wor", root() / "Other"));
    EXPECT_EQ(all_sources(), before);
}

TEST_F(ManagedRelocationTest, UnmanagedSourcesBelowTheOldPathStay) {
    write_file(root() / "Work" / "a.txt", "a");
    const std::string work = add(root() / "Work", records::SourceKind::Directory);
    const std::string file = add(root() / "Work" / "a.txt", records::SourceKind::File);
    // The add helper always registers as managed, so the flag is cleared directly in the table.
    exec_ok(pool(), "UPDATE folder_sources SET managed = 0 WHERE id = '" + file + "'");
    const std::string file_before = source(file);
    fs::rename(root() / "Work", root() / "Moved");
    ASSERT_TRUE(relocate_managed_sources(state, root() / "Work", root() / "Moved"));
    // The real file moved along with its folder, yet its row keeps the old path: relocation
    // follows managed rows only.
    EXPECT_EQ(source(file), file_before);
    EXPECT_EQ(source(work), (root() / "Moved").string() + "|Moved|available|2");
}

// A refusal for any row, concerned or not, or for any new place, writes nothing.
TEST_F(ManagedRelocationTest, ARefusalLeavesEverySourceAsItWas) {
    write_file(root() / "Work" / "a.txt", "a");
    fs::create_directories(root() / "Elsewhere");
    add(root() / "Work", records::SourceKind::Directory);
    const std::string file = add(root() / "Work" / "a.txt", records::SourceKind::File);
    const std::string elsewhere = add(root() / "Elsewhere", records::SourceKind::Directory);
    fs::rename(root() / "Work", root() / "Moved");

    // The file became a folder at its new place.
    fs::remove(root() / "Moved" / "a.txt");
    // The row describes a file, but a directory now has its name, which gives InvalidFile. The
    // folder "Work" could have moved by itself, but its row must stay as well: all rows change or
    // none.
    fs::create_directory(root() / "Moved" / "a.txt");
    const std::string before = all_sources();
    auto changed = relocate_managed_sources(state, root() / "Work", root() / "Moved");
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind(), ErrorKind::InvalidFile);
    EXPECT_EQ(all_sources(), before);

    // Putting the file back removes the first cause of refusal, so the second call can fail only
    // because of the damaged row.
    fs::remove(root() / "Moved" / "a.txt");
    write_file(root() / "Moved" / "a.txt", "a");
    // "Elsewhere" is not below "Work", but its unreadable row still stops the whole relocation.
    // The update touches neither locator nor revision, so the earlier snapshot remains valid for
    // comparison.
    exec_ok(pool(), "UPDATE folder_sources SET platform = 'windows' WHERE id = '" + elsewhere + "'");
    auto damaged = relocate_managed_sources(state, root() / "Work", root() / "Moved");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind(), ErrorKind::CorruptPath);
    EXPECT_EQ(all_sources(), before);
    (void)file;
}

}  // namespace
}  // namespace vantarel::storage
