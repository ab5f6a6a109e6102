// The start-up index through the dispatcher: the light world list, and damaged rows that never block it.

#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "startup_test_fixture.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "util/app_version.hpp"

namespace vantarel::testing {
namespace {

using storage::testing::LogWatch;

// Checks the answer the program gets at start: the world list, preferences, workspace details and
// an optional warning. Most tests change rows or state first, then compare the answer as text or
// look at single members. insert_raw_room stores rows the schema would refuse, and worlds_text
// cuts out the list so it can be compared exactly. LogWatch objects are created just before the
// call, so that they see the records of that call.
class StartupIndexTest : public StartupCommandTest {
protected:
    std::string index_text() { return answer_text("get_startup_index"); }
    // The world list exactly as answered: its text between "worlds": and the preferences.
    std::string worlds_text() {
        // worlds is the first member of the answer, so the first bracket opens its list. The end
        // marker starts at the closing bracket, and the + 1 keeps that bracket. If either mark is
        // missing the whole answer is returned, so a failed comparison shows it in full.
        const std::string text = index_text();
        const std::size_t start = text.find('[');
        const std::size_t end = text.find("],\"preferences\"");
        return start == std::string::npos || end == std::string::npos ? text : text.substr(start, end + 1 - start);
    }
    // A room row written past the schema's own checks, as damage or another program would leave it.
    void insert_raw_room(const std::string& values, int sort_order) {
        exec("PRAGMA ignore_check_constraints = ON");
        exec(
            "INSERT INTO rooms (id, name, password_salt, password_hash, sort_order, grid_width, grid_depth, "
            "created_at, updated_at) VALUES (" +
            values + ", " + std::to_string(sort_order) + ", 20, 20, 0, 0)");
        exec("PRAGMA ignore_check_constraints = OFF");
    }
};

TEST_F(StartupIndexTest, DefaultWorldIndexHasTheFixedShape) {
    const std::string id = world_id();
    state->workspace_layout->display_name = "Work";
    // These two parts are read from storage and not spelled out, so the test fixes their place in
    // the answer without repeating their contents.
    const std::string preferences = json::to_compact(*storage::load_preferences(db()));
    const std::string managed = json::to_compact(*storage::load_managed_sync_config(db()));
    EXPECT_EQ(
        index_text(),
        "{\"worlds\":[{\"id\":\"" + id +
            "\",\"name\":\"My room\",\"passwordProtected\":false,\"loadable\":true,\"gridWidth\":200,"
            "\"gridDepth\":200,\"createdAt\":" +
            one("SELECT created_at FROM rooms") + ",\"updatedAt\":" + one("SELECT updated_at FROM rooms") +
            "}],"
            "\"preferences\":" +
            preferences + ",\"lastOpenedWorldId\":\"\",\"appVersion\":\"" + std::string(util::app_version()) +
            "\",\"appVersionDate\":\"" + std::string(util::app_version_date()) + "\",\"managedSync\":" + managed +
            ",\"workspace\":{\"displayName\":\"Work\",\"provider\":\"Custom folder\",\"workspaceIdShort\":\"0190a1b2\","
            // The default world's rows wait for this device's first publication.
            "\"status\":\"publishing_changes\",\"conflictCount\":0,\"waitingFileCount\":0}}");
}

// The picker's "Last opened" names only a world that was opened: none on a new database, then the world
// a world switch stored as the one opened, and none again once that world is gone.
TEST_F(StartupIndexTest, LastOpenedIsTheWorldOpenedLastAndNoneBefore) {
    const auto last_opened = [&] {
        // The text is copied into a string here because the parsed answer is a temporary that ends
        // with this statement.
        return std::string(ok("get_startup_index").root().find("lastOpenedWorldId")->as_string());
    };
    EXPECT_EQ(last_opened(), "");
    const std::string second = "0190a1b2-0000-7000-8000-0000000000a2";
    add_world(second, 1);
    // Adding a world does not make it the last opened one; the stored active id does that.
    EXPECT_EQ(last_opened(), "");
    exec("UPDATE app_preferences SET active_room_id = '" + second + "' WHERE id = 1");
    EXPECT_EQ(last_opened(), second);
    // Once the row is gone the answer is empty, and no other world takes its place.
    exec("DELETE FROM rooms WHERE id = '" + second + "'");
    EXPECT_EQ(last_opened(), "");
}

TEST_F(StartupIndexTest, OptionalRecordsAreLeftOutWhenAbsentAndTheWarningIsCopied) {
    // The members must be absent and not null, which is why find itself is expected to return
    // nothing.
    state->managed_root.reset();
    state->workspace_layout.reset();
    auto index = ok("get_startup_index");
    EXPECT_FALSE(index.root().find("managedSync"));
    EXPECT_FALSE(index.root().find("workspace"));
    EXPECT_FALSE(index.root().find("backupWarning"));

    state->startup_notice = "startup.automaticBackupsUnavailable";
    const std::string text = index_text();
    // The closing brace in the search text pins the warning as the last member of the answer.
    EXPECT_NE(text.find(",\"backupWarning\":\"startup.automaticBackupsUnavailable\"}"), std::string::npos) << text;
}

// The rows are written out of order and with different kinds of damage. Each must still be listed,
// by sort order, with a name that can be shown and a flag that says whether it can be loaded.
TEST_F(StartupIndexTest, WorldPickerListsEveryWorldInOrderAndMarksDamagedOnes) {
    const std::string first = world_id();
    // Sort order 5 puts the default world in the middle of the list, between the rows with 4 and
    // 6.
    exec(
        "UPDATE rooms SET sort_order = 5, grid_width = 20, grid_depth = 20, created_at = 100, updated_at = 0 "
        "WHERE id = '" +
        first + "'");
    // Equal sort order: the older one first.
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000002', '  Trimmed  ', NULL, NULL", 1);
    exec("UPDATE rooms SET created_at = 5 WHERE id = '0190a1b2-0000-7000-8000-000000000002'");
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000001', 'Older', NULL, NULL", 1);
    exec("UPDATE rooms SET created_at = 1 WHERE id = '0190a1b2-0000-7000-8000-000000000001'");
    // An id that is readable but not in the usual form keeps its world in the list under its own
    // name, only not loadable.
    insert_raw_room("'plain-word', 'Word id', NULL, NULL", 2);
    // A name of blanks is empty once trimmed, so the entry reads "Damaged world". The names below
    // that are 81 letters long, hold a tab or are stored as bytes are replaced in the same way.
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000003', '   ', NULL, x'01'", 3);
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000004', '" + std::string(81, 'n') + "', NULL, NULL", 4);
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000005', 'Tab' || char(9) || 'name', NULL, NULL", 6);
    // passwordProtected follows the hash alone, while loadable needs the salt and hash both
    // present or both absent. Salt only gives false and false, hash only gives true and false, and
    // both together give true and true.
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000006', 'Salt only', x'01', NULL", 7);
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000007', 'Hash only', NULL, x'01'", 8);
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000008', 'Locked', x'01', x'02'", 9);
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000009', x'4142', NULL, NULL", 10);
    // A hash stored as text does not count as a password, yet it still makes the world not
    // loadable.
    insert_raw_room("'0190a1b2-0000-7000-8000-000000000010', 'Text hash', NULL, 'secret'", 11);

    // Every row is 20 x 20 m, last changed at 0; only the creation times differ.
    const auto entry = [](std::string id, std::string name, bool locked, bool loadable, int created = 0) {
        return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"passwordProtected\":" + (locked ? "true" : "false") +
               ",\"loadable\":" + (loadable ? "true" : "false") +
               ",\"gridWidth\":20,\"gridDepth\":20,\"createdAt\":" + std::to_string(created) + ",\"updatedAt\":0}";
    };
    // The shared start of the ids; two digits added to it give a full one.
    const std::string p = "0190a1b2-0000-7000-8000-0000000000";
    EXPECT_EQ(worlds_text(),
              "[" + entry(p + "01", "Older", false, true, 1) + "," + entry(p + "02", "Trimmed", false, true, 5) + "," +
                  entry("plain-word", "Word id", false, false) + "," + entry(p + "03", "Damaged world", true, false) +
                  "," + entry(p + "04", "Damaged world", false, false) + "," +
                  entry(first, "My room", false, true, 100) + "," + entry(p + "05", "Damaged world", false, false) +
                  "," + entry(p + "06", "Salt only", false, false) + "," + entry(p + "07", "Hash only", true, false) +
                  "," + entry(p + "08", "Locked", true, true) + "," + entry(p + "09", "Damaged world", false, false) +
                  "," + entry(p + "10", "Text hash", false, false) + "]");
}

// A size or time another program left as text or a fraction is left out of its entry; the world is still
// listed, as loadable as its other columns make it.
TEST_F(StartupIndexTest, SizesAndTimesThatCannotBeReadAreLeftOut) {
    const std::string odd = "0190a1b2-0000-7000-8000-000000000001";
    insert_raw_room("'" + odd + "', 'Odd', NULL, NULL", 1);
    exec("PRAGMA ignore_check_constraints = ON");
    // The zero depth is left out just like the fraction and the text, so of these four values only
    // updatedAt with 7 remains. The world stays loadable all the same.
    exec("UPDATE rooms SET grid_width = 2.5, grid_depth = 0, created_at = 'then', updated_at = 7 WHERE id = '" + odd +
         "'");
    exec("PRAGMA ignore_check_constraints = OFF");
    const auto index = ok("get_startup_index");
    const auto worlds = index.root().find("worlds")->as_array();
    // Stops the test here if the list is shorter, since the next check reads the second entry. The
    // first is the default world.
    ASSERT_EQ(worlds.size(), 2u);
    // The parsed members come back in name order.
    EXPECT_EQ(
        json::to_compact(worlds[1]),
        "{\"id\":\"" + odd + "\",\"loadable\":true,\"name\":\"Odd\",\"passwordProtected\":false,\"updatedAt\":7}");
}

TEST_F(StartupIndexTest, RowWithoutReadableIdIsSkippedAndLogged) {
    // An identifier stored as bytes cannot be read as text.
    insert_raw_room("x'0102', 'No id', NULL, NULL", 9);
    LogWatch log;
    auto index = ok("get_startup_index");
    // Only the default world remains in the list. The bad row is logged once and the index still
    // reports itself ready.
    EXPECT_EQ(index.root().find("worlds")->size(), 1u);
    EXPECT_EQ(log.count("application_start.world_index_entry_skipped"), 1u);
    EXPECT_EQ(log.count("application_start.world_index_ready"), 1u);
}

TEST_F(StartupIndexTest, ReadyRecordCountsTheWorlds) {
    LogWatch log;
    ok("get_startup_index");
    const auto ready = log.with_context("application_start.world_index_ready");
    // The checks below read the first record, so the test must stop if there is none.
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_NE(ready[0].line.find("The lightweight world index is ready; no world contents were loaded."),
              std::string::npos);
    EXPECT_NE(ready[0].line.find("; worlds=1"), std::string::npos);
    EXPECT_NE(ready[0].line.find("elapsed_ms="), std::string::npos);
}

TEST_F(StartupIndexTest, NoWorldAtAllIsDamage) {
    // Foreign keys are off during the delete, so rows that refer to the world neither block it nor
    // are removed with it.
    exec("PRAGMA foreign_keys = OFF");
    exec("DELETE FROM rooms");
    exec("PRAGMA foreign_keys = ON");
    LogWatch log;
    EXPECT_EQ(refusal("get_startup_index"), kCorruptData);
    // The failure is logged under world_index, and the ready record must not appear as well.
    EXPECT_EQ(log.count("application_start.world_index"), 1u);
    EXPECT_EQ(log.count("application_start.world_index_ready"), 0u);
}

TEST_F(StartupIndexTest, FailedWorkspaceStatusReadFailsTheWholeIndex) {
    // Without its table the workspace status cannot be read. A damaged world row is marked or
    // skipped, but this error refuses the whole answer.
    exec("DROP TABLE portable_sync_status");
    LogWatch log;
    const std::string refused = refusal("get_startup_index");
    // Searching backwards from position 0 can match only at the start, so this checks the error
    // code and leaves the rest of the message open.
    EXPECT_EQ(refused.rfind("{\"code\":\"database\"", 0), 0u) << refused;
    EXPECT_EQ(log.count("application_start.world_index"), 1u);
}

TEST_F(StartupIndexTest, RefusedWhileMaintenanceHoldsTheGate) {
    LogWatch log;
    {
        // The hold lasts until the end of this inner block. The last call of the test then
        // succeeds, which shows that the refusal ends with the hold.
        auto hold = states.local_access->exclusive();
        EXPECT_EQ(refusal("get_startup_index"), kMaintenanceBusy);
    }
    // A refusal at the gate is not logged as a failed index.
    EXPECT_EQ(log.count("application_start.world_index"), 0u);
    ok("get_startup_index");
}

}  // namespace
}  // namespace vantarel::testing
