// The check behind every box: the same item answers its path, anything else answers why, and each
// outcome is recorded on the source without touching its revision.

#include <gtest/gtest.h>

#include "startup_test_support.hpp"
#include "storage/boxes/boxes.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::storage {
namespace {
namespace fs = std::filesystem;
using namespace testing;

class BoxSourcesTest : public StartedStorageTest {
protected:
    void SetUp() override {
        StartedStorageTest::SetUp();
        // The starter boxes of the default world: one folder, one file.
        folder_box =
            one(*state.database,
                "SELECT b.id FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                "WHERE f.source_kind = 'directory' AND f.managed = 1 AND f.display_name <> 'Vantarel' LIMIT 1");
        file_box = one(*state.database,
                       "SELECT b.id FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                       "WHERE f.source_kind = 'file' LIMIT 1");
    }
    std::string source_row(const std::string& box) {
        return one(*state.database,
                   "SELECT f.status || '|' || f.revision || '|' || (f.last_seen_at IS NOT NULL) FROM boxes b "
                   "JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.id = '" +
                       box + "'");
    }
    fs::path path_of(const std::string& box) {
        auto checked = resolve_box_source(state, box);
        EXPECT_TRUE(checked) << checked.error().log_text();
        return checked ? checked->path : fs::path();
    }

    std::string folder_box, file_box;
};

TEST_F(BoxSourcesTest, TheSameItemIsAvailableAndSeenWithoutANewRevision) {
    ASSERT_FALSE(folder_box.empty());
    ASSERT_FALSE(file_box.empty());
    const std::string before = source_row(folder_box);
    const fs::path folder = path_of(folder_box);
    EXPECT_TRUE(fs::is_directory(folder));
    const std::string revision = before.substr(before.find('|') + 1, before.rfind('|') - before.find('|') - 1);
    EXPECT_EQ(source_row(folder_box), "available|" + revision + "|1");

    auto file = resolve_box_source(state, file_box);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->is_file);
    auto as_folder = resolve_box_folder_source(state, file_box);
    ASSERT_FALSE(as_folder);
    EXPECT_EQ(as_folder.error().kind(), ErrorKind::InvalidFolder);
}

TEST_F(BoxSourcesTest, EachOutcomeIsRecordedAndAnswered) {
    const fs::path folder = path_of(folder_box);
    const fs::path file = path_of(file_box);
    const std::string folder_revision =
        one(*state.database,
            "SELECT f.revision FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.id = '" +
                folder_box + "'");

    // A folder replaced by a file of the same name is another item.
    fs::rename(folder, dir / "moved-away");
    write_text(folder, "not a folder");
    auto replaced = resolve_box_source(state, folder_box);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().kind(), ErrorKind::SourceChanged);
    EXPECT_EQ(source_row(folder_box), "missing|" + folder_revision + "|1");

    // A file that is gone is missing. A second link keeps its inode number from being reused below.
    fs::create_hard_link(file, dir / "held");
    fs::remove(file);
    auto gone = resolve_box_source(state, file_box);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), ErrorKind::SourceMissing);
    EXPECT_EQ(source_row(file_box).substr(0, 8), "missing|");

    // The same path recreated is a new item: the stored identity no longer matches.
    write_text(file, "again");
    auto recreated = resolve_box_source(state, file_box);
    ASSERT_FALSE(recreated);
    EXPECT_EQ(recreated.error().kind(), ErrorKind::SourceChanged);

    auto none = resolve_box_source(state, "no-such-box");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), ErrorKind::NotFound);
}

TEST_F(BoxSourcesTest, AnUndecodableLocatorIsCorruptPath) {
    const std::string source = one(*state.database, "SELECT folder_source_id FROM boxes WHERE id = '" + file_box + "'");
    exec_ok(*state.database, "UPDATE folder_sources SET locator_native = X'' WHERE id = '" + source + "'");
    auto checked = refresh_source_status(state, source);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind(), ErrorKind::CorruptPath);
    EXPECT_EQ(decode_native_locator("windows", "C:").error().kind(), ErrorKind::CorruptPath);
    EXPECT_EQ(decode_native_locator("linux", std::string_view("a\0b", 3)).error().kind(), ErrorKind::CorruptPath);
    EXPECT_EQ(*decode_native_locator("linux", "/x/y"), fs::path("/x/y"));
}

}  // namespace
}  // namespace vantarel::storage
